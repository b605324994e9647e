/*
 * Asks the user questions through modal Qt widgets and turns each answer into a plain value. The
 * methods share no state: each builds its dialog, blocks in it until the user closes it, and reads
 * the result from that dialog or from the session it was given. Giving up is a value too, such as
 * an empty string, -1, an empty optional, false or Cancel, so callers have to test for it before
 * acting.
 */
#include "app/window/widget_dialogs.h"

#include "app/dialogs/restore_dialog.h"
#include "app/merge/merge_dialog.h"
#include "app/merge/merge_session.h"
#include "app/merge/sync_merge_dialog.h"
#include "app/merge/sync_session.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace tovalune {

void WidgetDialogs::showMessage(QWidget* parent, MessageKind kind, const QString& text)
{
    // The starting values are the ones for Error, so that case only breaks; the other kinds
    // replace both icon and title.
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

QString WidgetDialogs::getOpenFileName(QWidget* parent, const QString& title,
                                       const QStringList& filters)
{
    // Qt's static helper takes the filters as one string with ";;" between them: "A (*.txt)" and
    // "B (*)" become "A (*.txt);;B (*)". Cancelling gives a null string.
    return QFileDialog::getOpenFileName(parent, title, QString(), filters.join(u";;"));
}

QString WidgetDialogs::getSaveFileName(QWidget* parent, const QString& title,
                                       const QStringList& filters, const QString& defaultSuffix,
                                       const QString& suggestedName)
{
    // A dialog object rather than the static helper, which has no default suffix.
    QFileDialog dialog(parent);
    // With an empty title the dialog keeps the one Qt gives it.
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile lets the user name a file that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // This suffix holds until the user switches the file type; from then on the handler below
    // decides it.
    dialog.setDefaultSuffix(defaultSuffix);
    if (!suggestedName.isEmpty())
        dialog.selectFile(suggestedName);
    // A name typed without an extension gets the one of the chosen file type; the name
    // offered takes that type's extension.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, defaultSuffix, suggestedName](const QString& filter) {
                         // Takes the first extension of the filter text: "Text (*.txt *.md)" gives
                         // "txt". "All (*)" has none, so the caller's default suffix comes back.
                         static const QRegularExpression extension(QStringLiteral("\\*\\.(\\w+)"));
                         const QRegularExpressionMatch match = extension.match(filter);
                         dialog.setDefaultSuffix(match.hasMatch() ? match.captured(1)
                                                                  : defaultSuffix);
                         if (suggestedName.isEmpty() || !match.hasMatch())
                             return;
                         // Read from the dialog rather than from suggestedName, so a name the user
                         // has typed over the suggestion is the one that is kept.
                         const QStringList typed = dialog.selectedFiles();
                         if (typed.isEmpty())
                             return;
                         const QFileInfo name(typed.constFirst());
                         // Only the last extension is replaced: "my.table.txt" with a "*.yaml"
                         // type becomes "my.table.yaml". The folder is left out, so the dialog
                         // stays in the one it is showing.
                         dialog.selectFile(name.completeBaseName() + u'.' + match.captured(1));
                     });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// Returns the position of the picked text in `items`, or -1 when cancelled. The position is found
// by text, so of two equal items the first one's index is returned; items should differ.
int WidgetDialogs::chooseItem(QWidget* parent, const QString& title, const QString& label,
                              const QStringList& items)
{
    bool accepted = false;
    // The 0 preselects the first item, and false makes the list read-only, so the user cannot
    // enter a text that is not in `items`.
    const QString choice = QInputDialog::getItem(parent, title, label, items, 0, false, &accepted);
    return accepted ? static_cast<int>(items.indexOf(choice)) : -1;
}

FileChangedAnswer WidgetDialogs::askFileChanged(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("警告"), text, QMessageBox::NoButton,
                    parent);
    QPushButton* reload = box.addButton(QStringLiteral("重新载入"), QMessageBox::AcceptRole);
    QPushButton* overwrite = box.addButton(QStringLiteral("覆盖"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setTextFormat(Qt::PlainText);
    // Cancel is both the default and the escape button, so neither Enter nor Esc reloads or
    // overwrites; those need their own button.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Buttons are told apart by pointer, and whatever is not Reload or Overwrite counts as Cancel.
    if (box.clickedButton() == reload)
        return FileChangedAnswer::Reload;
    if (box.clickedButton() == overwrite)
        return FileChangedAnswer::Overwrite;
    return FileChangedAnswer::Cancel;
}

std::optional<qsizetype> WidgetDialogs::chooseBackup(QWidget* parent, const QString& file,
                                                     const QList<BackupChoice>& backups)
{
    RestoreDialog dialog(file, backups, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The row counts into `backups` as passed in and is handed on without a range check;
    // WinGUI::choose_backup does that check.
    return dialog.chosenRow();
}

bool WidgetDialogs::reviewMerge(QWidget* parent, MergeSession& session)
{
    MergeDialog dialog(session, parent);
    // Accepting is not enough: the session must also report itself complete once the dialog has
    // closed, otherwise the caller is told not to go on.
    return dialog.exec() == QDialog::Accepted && session.isComplete();
}

bool WidgetDialogs::reviewSyncMerge(QWidget* parent, SyncSession& session)
{
    SyncMergeDialog dialog(session, parent);
    // The same double condition as in reviewMerge, for the session of a sync merge.
    return dialog.exec() == QDialog::Accepted && session.isComplete();
}

bool WidgetDialogs::confirmChange(QWidget* parent, const QString& title, const QString& text,
                                  const QString& details)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    // The details go into the box's expandable part, which Qt leaves out when the text is empty.
    box.setDetailedText(details);
    QPushButton* go = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // Enter confirms here, unlike in askFileChanged. Esc falls to the other button, as it is the
    // only one with the reject role.
    box.setDefaultButton(go);
    box.exec();
    return box.clickedButton() == go;
}

} // namespace tovalune
