/*
 * Shows numbered lines under an introduction and turns an activated row back into a table
 * position. setLines fills the model and m_positions in the same order, so a row of the view is an
 * index into m_positions. Closing only hides the dialog, and it can be filled and shown again.
 */
#include "app/dialogs/line_list_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

namespace tovalune {

LineListDialog::LineListDialog(const QString& objectName, const QString& title, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    resize(560, 380);
    auto* layout = new QVBoxLayout(this);
    m_intro = new QLabel(this);
    m_intro->setWordWrap(true);
    m_intro->setTextFormat(Qt::PlainText);
    layout->addWidget(m_intro);
    m_model = new QStringListModel(this);
    m_view = new QListView(this);
    m_view->setObjectName(objectName + QStringLiteral("_list"));
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row for all of them, which keeps long lists quick.
    m_view->setUniformItemSizes(true);
    layout->addWidget(m_view, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    layout->addWidget(buttons);
    connect(m_view, &QListView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid() && std::size_t(index.row()) < m_positions.size())
            Q_EMIT lineChosen(m_positions[std::size_t(index.row())]);
    });
}

void LineListDialog::setLines(const QString& intro, const std::vector<qsizetype>& positions,
                              const QStringList& texts)
{
    m_intro->setText(intro);
    m_positions = positions;
    QStringList rows;
    rows.reserve(texts.size());
    // Stops at the shorter of the two lists, so each row shown has a position. Position 41 is
    // shown as 第 42 行, while lineChosen still sends 41.
    for (qsizetype i = 0; i < texts.size() && std::size_t(i) < positions.size(); ++i)
        rows.append(QStringLiteral("第 %1 行　%2")
                        .arg(QString::number(positions[std::size_t(i)] + 1), texts[i]));
    m_model->setStringList(rows);
}

} // namespace tovalune
