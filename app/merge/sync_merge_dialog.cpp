/*
 * Lets the user look through the differences between this computer's phrase table and another
 * copy, and tick which to take. The constructor builds the widgets, connects them and starts the
 * session; when its reading ends, onFinished loads the rows into the model and fills in the
 * summary and buttons. From then on each change of ticks leads to updateSummary, and each choice
 * in the status bar to showStatus. The ticks live in the session, so model, summary and buttons
 * all speak of the same state. Accepting just closes the dialog; nothing here writes the table.
 */
#include "app/merge/sync_merge_dialog.h"

#include "app/merge/merge_review_filter.h"
#include "app/merge/merge_review_model.h"
#include "app/merge/status_filter_bar.h"
#include "app/merge/sync_review_model.h"
#include "app/merge/sync_session.h"
#include "app/widgets/plain_label.h"
#include "base/app_paths.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace tovalune {

SyncMergeDialog::SyncMergeDialog(SyncSession& session, QWidget* parent)
    : QDialog(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("sync_merge_dialog"));
    setWindowTitle(QStringLiteral("从 %1 合并").arg(session.source()));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        plainLabel(QStringLiteral("文件：%1").arg(paths::shown(session.path())), this, true));
    layout->addWidget(plainLabel(
        session.isFirstMerge()
            // Said alike of a computer merged from for the first time and of a conflict
            // copy, which never has a base.
            ? QStringLiteral("没有上次合并时的记录，无从知道哪边改过：只添加本机没有的条目，"
                             "不删除也不修改；两边不同的条目列为冲突，勾选的取那边的。")
            : QStringLiteral("与上次合并时那边的短语表相比：那边新增、删除、修改的条目已勾选；"
                             "两边都改过的列为冲突，勾选的取那边的。"),
        this, true));

    // One label serves two purposes: it says that reading is under way until onFinished replaces
    // the text with the session's problem, or hides the label when there is none.
    m_problemLabel = plainLabel(QStringLiteral("正在读取…"), this, true);
    m_problemLabel->setObjectName(QStringLiteral("merge_problem_label"));
    layout->addWidget(m_problemLabel);

    m_statusBar = new StatusFilterBar(this);
    m_statusBar->hide();
    layout->addWidget(m_statusBar);

    m_model = new SyncReviewModel(session, this);
    // The view shows the filter's rows, which differ in number and order from the model's. Session
    // and model are indexed by model row, which is what shownRows() gives.
    m_filter = new MergeReviewFilter(m_model, this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("merge_view"));
    m_view->setModel(m_filter);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    // Fixed row heights: a table of 100,000 entries scrolls without measuring each row.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    QHeaderView* header = m_view->horizontalHeader();
    header->setStretchLastSection(true);
    const int em = m_view->fontMetrics().horizontalAdvance(u'中');
    // The tick box, the longest status and the sort arrow.
    header->resizeSection(SyncReviewModel::StatusColumn, em * 3 + 56);
    header->resizeSection(SyncReviewModel::TextColumn, em * 14);
    header->resizeSection(SyncReviewModel::CodeColumn, em * 5);
    const int digit = m_view->fontMetrics().horizontalAdvance(u'0');
    // Wide enough for the header or for nine digits, whichever is more: with em 14 and digit 8
    // that is max(42, 88), so 88 pixels.
    header->resizeSection(SyncReviewModel::WeightColumn, std::max(em * 3, digit * 9 + 16));
    // By status: what needs a decision first, what both sides have last. A third click
    // on a header returns to the order of the comparison.
    header->setSortIndicatorClearable(true);
    m_view->setSortingEnabled(true);
    // The model has no rows yet; this sets the column and direction the rows will be shown in once
    // they are loaded.
    m_view->sortByColumn(SyncReviewModel::StatusColumn, Qt::AscendingOrder);
    layout->addWidget(m_view, 1);

    m_summaryLabel = plainLabel(QString(), this, true);
    m_summaryLabel->setObjectName(QStringLiteral("merge_summary"));
    layout->addWidget(m_summaryLabel);

    auto* buttons = new QDialogButtonBox(this);
    auto* tickAll = m_tickAll =
        buttons->addButton(QStringLiteral("全选"), QDialogButtonBox::ActionRole);
    auto* tickNone = m_tickNone =
        buttons->addButton(QStringLiteral("全不选"), QDialogButtonBox::ActionRole);
    tickAll->setObjectName(QStringLiteral("merge_tick_all"));
    tickNone->setObjectName(QStringLiteral("merge_tick_none"));
    tickAll->setToolTip(QStringLiteral("勾选列表中显示的每一行"));
    tickNone->setToolTip(QStringLiteral("取消勾选列表中显示的每一行"));
    m_mergeButton = buttons->addButton(QStringLiteral("合并所选"), QDialogButtonBox::AcceptRole);
    m_mergeButton->setObjectName(QStringLiteral("merge_add_button"));
    // Stays off until updateSummary finds a complete session with at least one tick.
    m_mergeButton->setEnabled(false);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tickAll, &QPushButton::clicked, this, [this] { tickShown(true); });
    connect(tickNone, &QPushButton::clicked, this, [this] { tickShown(false); });
    connect(m_statusBar, &StatusFilterBar::statusChosen, this, &SyncMergeDialog::showStatus);
    connect(m_model, &SyncReviewModel::ticksChanged, this, &SyncMergeDialog::updateSummary);
    connect(&m_session, &SyncSession::finished, this, &SyncMergeDialog::onFinished);
    // Closing the dialog while the file is still being read asks the session to stop; without a
    // running thread cancel() does nothing.
    connect(this, &QDialog::rejected, &m_session, &SyncSession::cancel);

    resize(960, 560);
    m_tickAll->setEnabled(false);
    m_tickNone->setEnabled(false);
    // Started after the connections are made, so that finished finds its receiver.
    m_session.start();
    // start() does nothing for a session that is already complete, and then no finished signal
    // follows. The result is taken over here instead, or the dialog would go on saying that it is
    // reading.
    if (!m_session.isRunning())
        onFinished();
}

void SyncMergeDialog::onFinished()
{
    // Comes first: updateSummary takes the status counts from the model, and showStatus the shown
    // rows from the filter on top of it. Both would still see the empty table otherwise.
    m_model->reload();
    m_problemLabel->setText(m_session.problem());
    m_problemLabel->setStyleSheet(QStringLiteral("color: #b02020;"));
    m_problemLabel->setVisible(!m_session.problem().isEmpty());
    updateSummary();
    // The filter's status is passed back unchanged, so the filter is left alone; the call is for
    // the state of 全选 and 全不选, which depends on the rows just loaded.
    showStatus(m_filter->status());
}

void SyncMergeDialog::updateSummary()
{
    // A cancelled or failed reading has no rows to sum up. The problem label tells the reason, and
    // merging stays off.
    if (!m_session.isComplete()) {
        m_summaryLabel->clear();
        m_statusBar->hide();
        m_mergeButton->setEnabled(false);
        return;
    }
    // The counts of each status are the line above the table; below it what a merge does.
    const auto total = static_cast<qsizetype>(m_session.rows().size());
    m_statusBar->setCounts(m_model->statusCounts(), total);
    m_statusBar->setVisible(total > 0);
    // Counts the differences whether ticked or not. With 120 rows of which 100 are 已有, changes is
    // 20; if 15 of those are ticked, the summary reads 20 处不同，已勾选 15 条. With all 120 已有 it is 0
    // and the tables are called the same.
    const qsizetype changes =
        std::count_if(m_session.rows().begin(), m_session.rows().end(),
                      [](const SyncRow& row) { return row.status != SyncStatus::Present; });
    QString summary;
    if (total == 0)
        summary = QStringLiteral("%1：两边的短语表没有条目。").arg(m_session.source());
    else if (changes == 0)
        summary = QStringLiteral("%1：两边的短语表相同，没有要合并的。").arg(m_session.source());
    else
        summary =
            QStringLiteral("%1：%2 处不同，已勾选 %3 条。")
                .arg(m_session.source(), countText(changes), countText(m_session.tickedCount()));
    m_summaryLabel->setText(summary);
    // Evaluated again after each change of ticks, so unticking the last row turns the button off.
    m_mergeButton->setEnabled(m_session.tickedCount() > 0);
}

void SyncMergeDialog::showStatus(std::optional<int> status)
{
    // onFinished comes here with the status already set; the test spares the filter a needless
    // change.
    if (status != m_filter->status())
        m_filter->setStatus(status);
    // The entries both sides have cannot be ticked: with only those shown, 全选 does nothing.
    const QList<int> shown = m_filter->shownRows();
    // One tickable row among those shown is enough. For an empty list any_of gives false, so both
    // buttons are off when nothing is shown.
    const bool tickable = std::any_of(shown.begin(), shown.end(), [this](int row) {
        return m_session.rows()[static_cast<std::size_t>(row)].status != SyncStatus::Present;
    });
    m_tickAll->setEnabled(tickable);
    m_tickNone->setEnabled(tickable);
}

void SyncMergeDialog::tickShown(bool ticked)
{
    // Rows hidden by the status filter keep their ticks: with 冲突 alone shown, 全选 ticks the
    // conflicts and leaves the additions as they were.
    m_model->setTicked(m_filter->shownRows(), ticked);
}

} // namespace tovalune
