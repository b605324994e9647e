#include "app/user_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tovalune {

void WidgetDialogs::showMessage(QWidget* parent, MessageKind kind, const QString& text)
{
    QMessageBox::Icon icon = QMessageBox::Critical;
    QString title = QStringLiteral("错误");
    switch (kind) {
    case MessageKind::Error:
        break;
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        title = QStringLiteral("警告");
        break;
    case MessageKind::Information:
        icon = QMessageBox::Information;
        title = QStringLiteral("成功");
        break;
    }
    // A message quotes paths, phrases and system error texts: plain text, or a path
    // holding "<img src=…>" would be drawn as markup and make the box read that file.
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString WidgetDialogs::getOpenFileName(QWidget* parent, const QStringList& filters)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filters.join(u";;"));
}

QString WidgetDialogs::getSaveFileName(QWidget* parent, const QStringList& filters,
                                       const QString& defaultSuffix)
{
    // A dialog object rather than the static helper, which has no default suffix.
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace tovalune
