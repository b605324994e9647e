#include "app/merge/sync_merge_dialog.h"

#include "app/merge/sync_review_model.h"
#include "app/merge/sync_session.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <array>

namespace tovalune {

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Ids, file names and phrases are the user's: shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

SyncMergeDialog::SyncMergeDialog(SyncSession& session, QWidget* parent)
    : QDialog(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("sync_merge_dialog"));
    setWindowTitle(QStringLiteral("从 %1 合并").arg(session.source()));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        plainLabel(QStringLiteral("文件：%1").arg(QDir::toNativeSeparators(session.path())), this));
    layout->addWidget(plainLabel(
        session.isFirstMerge()
            ? QStringLiteral("第一次从这里合并：只添加本机没有的条目，不删除也不修改；两边不同的"
                             "条目列为冲突，勾选的取那边的。")
            : QStringLiteral("与上次合并时那边的短语表相比：那边新增、删除、修改的条目已勾选；"
                             "两边都改过的列为冲突，勾选的取那边的。"),
        this));

    m_problemLabel = plainLabel(QStringLiteral("正在读取…"), this);
    m_problemLabel->setObjectName(QStringLiteral("merge_problem_label"));
    layout->addWidget(m_problemLabel);

    m_model = new SyncReviewModel(session, this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("merge_view"));
    m_view->setModel(m_model);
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
    header->resizeSection(SyncReviewModel::StatusColumn, em * 4 + 40);
    header->resizeSection(SyncReviewModel::TextColumn, em * 14);
    header->resizeSection(SyncReviewModel::CodeColumn, em * 5);
    header->resizeSection(SyncReviewModel::WeightColumn, em * 3);
    layout->addWidget(m_view, 1);

    m_summaryLabel = plainLabel(QString(), this);
    m_summaryLabel->setObjectName(QStringLiteral("merge_summary"));
    layout->addWidget(m_summaryLabel);

    auto* buttons = new QDialogButtonBox(this);
    auto* tickAll = buttons->addButton(QStringLiteral("全选"), QDialogButtonBox::ActionRole);
    auto* tickNone = buttons->addButton(QStringLiteral("全不选"), QDialogButtonBox::ActionRole);
    m_mergeButton = buttons->addButton(QStringLiteral("合并所选"), QDialogButtonBox::AcceptRole);
    m_mergeButton->setObjectName(QStringLiteral("merge_add_button"));
    m_mergeButton->setEnabled(false);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tickAll, &QPushButton::clicked, this, [this] { m_model->tickAll(true); });
    connect(tickNone, &QPushButton::clicked, this, [this] { m_model->tickAll(false); });
    connect(m_model, &SyncReviewModel::ticksChanged, this, &SyncMergeDialog::updateSummary);
    connect(&m_session, &SyncSession::finished, this, &SyncMergeDialog::onFinished);
    connect(this, &QDialog::rejected, &m_session, &SyncSession::cancel);

    resize(960, 560);
    m_session.start();
    if (!m_session.isRunning())
        onFinished();
}

void SyncMergeDialog::onFinished()
{
    m_model->reload();
    m_problemLabel->setText(m_session.problem());
    m_problemLabel->setStyleSheet(QStringLiteral("color: #b02020;"));
    m_problemLabel->setVisible(!m_session.problem().isEmpty());
    updateSummary();
}

void SyncMergeDialog::updateSummary()
{
    if (!m_session.isComplete()) {
        m_summaryLabel->clear();
        m_mergeButton->setEnabled(false);
        return;
    }
    std::array<qsizetype, 5> counts{};
    for (const SyncRow& row : m_session.rows())
        ++counts[static_cast<std::size_t>(row.status)];
    QStringList parts;
    for (std::size_t s = 0; s < counts.size(); ++s) {
        if (counts[s] > 0)
            parts.append(QStringLiteral("%1 %2")
                             .arg(syncStatusName(static_cast<SyncStatus>(s)))
                             .arg(counts[s]));
    }
    m_summaryLabel->setText(
        QStringLiteral("%1：%2。已勾选 %3 条。")
            .arg(m_session.source(), parts.isEmpty() ? QStringLiteral("两边的短语表没有条目")
                                                     : parts.join(QStringLiteral("，")))
            .arg(m_session.tickedCount()));
    m_mergeButton->setEnabled(m_session.tickedCount() > 0);
}

} // namespace tovalune
