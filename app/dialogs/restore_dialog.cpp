/*
 * Shows the backups in a table and lets the user accept one of them. Rows keep the order of the
 * list passed in, so chosenRow is an index into that list. Accepting restores nothing by itself:
 * the caller reads chosenRow and acts on it.
 */
#include "app/dialogs/restore_dialog.h"

#include "base/app_paths.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tovalune {

RestoreDialog::RestoreDialog(const QString& file, const QList<BackupChoice>& backups,
                             QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("restore_dialog"));
    setWindowTitle(QStringLiteral("恢复备份"));
    auto* layout = new QVBoxLayout(this);
    auto* intro =
        new QLabel(QStringLiteral("%1 的备份，最新的在前。恢复后，它会成为当前的短语表并立即保存；"
                                  "现在的文件也会先备份。")
                       .arg(paths::shown(file)),
                   this);
    // The path is the user's: shown as it is, never as markup.
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // Sorting stays off, as it is by default; a sorted table would break the match between a row
    // and its place in `backups`.
    m_list = new QTableWidget(static_cast<int>(backups.size()), 3, this);
    m_list->setObjectName(QStringLiteral("backup_list"));
    m_list->setHorizontalHeaderLabels(
        {QStringLiteral("时间"), QStringLiteral("条目数"), QStringLiteral("与当前相比")});
    m_list->horizontalHeaderItem(2)->setToolTip(QStringLiteral(
        "+ 备份中有、当前表中没有的条目；− 当前表中有、备份中没有的条目（按文本和编码）"));
    // Whole rows, one at a time: this is why chosenRow may take the top row of the first selected
    // range as the answer.
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const BackupChoice& backup = backups[row];
        // Shown with milliseconds, so that backups made within the same second can be told apart.
        m_list->setItem(
            row, 0,
            new QTableWidgetItem(backup.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))));
        auto* entries = new QTableWidgetItem(QString::number(backup.entries));
        entries->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_list->setItem(row, 1, entries);
        m_list->setItem(row, 2, new QTableWidgetItem(differenceText(backup)));
    }
    // Comes after the rows are filled, since the widths are measured from their contents.
    m_list->resizeColumnsToContents();
    layout->addWidget(m_list);

    auto* buttons = new QDialogButtonBox(this);
    m_restoreButton = buttons->addButton(QStringLiteral("恢复"), QDialogButtonBox::AcceptRole);
    m_restoreButton->setObjectName(QStringLiteral("restore_button"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The first click of the double click has already selected the row, so chosenRow names the one
    // that was clicked.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    connect(m_list, &QTableWidget::itemSelectionChanged, this,
            [this] { m_restoreButton->setEnabled(chosenRow().has_value()); });

    // Preselects the first row, the newest backup by the caller's order, so Enter or 恢复 works at
    // once.
    if (m_list->rowCount() > 0)
        m_list->selectRow(0);
    // Set here as well, because an empty list sends no selection change and the button would stay
    // enabled.
    m_restoreButton->setEnabled(chosenRow().has_value());
    resize(560, 360);
}

std::optional<qsizetype> RestoreDialog::chosenRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_list->selectedRanges();
    if (ranges.isEmpty())
        return std::nullopt;
    return ranges.constFirst().topRow();
}

QString RestoreDialog::differenceText(const BackupChoice& backup)
{
    // 3 added and 1 removed give "+3 / −1"; a zero on one side only is still written, as in "+0 /
    // −2".
    if (backup.added == 0 && backup.removed == 0)
        return QStringLiteral("相同");
    return QStringLiteral("+%1 / −%2")
        .arg(QString::number(backup.added), QString::number(backup.removed));
}

} // namespace tovalune
