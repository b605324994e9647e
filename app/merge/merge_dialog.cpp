/*
 * Lets the user check what a source file would add, switching between a progress page while the
 * session reads and a table once it has finished. The rows run from the session's review through
 * the model and then the filter, which narrows and sorts them for the view; ticks go back to the
 * model, whose reviewChanged signal renews the summary and the buttons. Choosing another encoding
 * or format empties the model, tells the session and returns to the progress page until onFinished
 * runs again. The dialog adds nothing to the phrase table itself: accepting it only leaves the
 * ticks in the session's review.
 */
#include "app/merge/merge_dialog.h"

#include "app/merge/merge_review_filter.h"
#include "app/merge/merge_review_model.h"
#include "app/merge/merge_session.h"
#include "app/merge/status_filter_bar.h"
#include "app/widgets/plain_label.h"
#include "base/app_paths.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace tovalune {

// The session is kept by reference and must outlive the dialog.
MergeDialog::MergeDialog(MergeSession& session, QWidget* parent)
    : QDialog(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("merge_dialog"));
    setWindowTitle(QStringLiteral("合并导入"));
    auto* layout = new QVBoxLayout(this);

    m_fileLabel = plainLabel(QStringLiteral("文件：%1").arg(paths::shown(session.path())), this);
    m_fileLabel->setObjectName(QStringLiteral("merge_file_label"));
    m_fileLabel->setWordWrap(true);
    layout->addWidget(m_fileLabel);

    auto* choices = new QHBoxLayout;
    choices->addWidget(plainLabel(QStringLiteral("格式："), this));
    m_formatBox = new QComboBox(this);
    m_formatBox->setObjectName(QStringLiteral("merge_format_box"));
    // Each item carries its enum value as data, and both reading and setting the choice go through
    // that data, so the order of the items is free to change. The encoding box works the same way.
    for (const SourceFormat format : knownSourceFormats())
        m_formatBox->addItem(sourceFormatName(format), static_cast<int>(format));
    choices->addWidget(m_formatBox);
    choices->addSpacing(20);
    choices->addWidget(plainLabel(QStringLiteral("编码："), this));
    m_encodingBox = new QComboBox(this);
    m_encodingBox->setObjectName(QStringLiteral("merge_encoding_box"));
    for (const text::TextEncoding encoding : text::knownEncodings())
        m_encodingBox->addItem(text::encodingName(encoding), static_cast<int>(encoding));
    choices->addWidget(m_encodingBox);
    choices->addStretch(1);
    layout->addLayout(choices);

    m_problemLabel = plainLabel(QString(), this);
    m_problemLabel->setObjectName(QStringLiteral("merge_problem_label"));
    m_problemLabel->setWordWrap(true);
    m_problemLabel->setStyleSheet(QStringLiteral("color: #b02020;"));
    m_problemLabel->hide();
    layout->addWidget(m_problemLabel);

    m_statusBar = new StatusFilterBar(this);
    m_statusBar->hide();
    layout->addWidget(m_statusBar);

    // While the source is read, the progress and 取消 stand where the table will be.
    m_pages = new QStackedWidget(this);
    m_progressPage = new QWidget(m_pages);
    auto* progressLayout = new QVBoxLayout(m_progressPage);
    progressLayout->addStretch(1);
    auto* reading = plainLabel(
        QStringLiteral("正在读取 %1…").arg(QFileInfo(session.path()).fileName()), m_progressPage);
    reading->setAlignment(Qt::AlignCenter);
    progressLayout->addWidget(reading);
    auto* progressRow = new QHBoxLayout;
    progressRow->addStretch(1);
    m_progressBar = new QProgressBar(m_progressPage);
    m_progressBar->setObjectName(QStringLiteral("merge_progress"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setFormat(QStringLiteral("%p%"));
    // Measured in characters, twenty of them, so that the bar grows with the font.
    m_progressBar->setMinimumWidth(m_progressBar->fontMetrics().horizontalAdvance(u'中') * 20);
    progressRow->addWidget(m_progressBar);
    auto* stop = new QPushButton(QStringLiteral("取消"), m_progressPage);
    stop->setObjectName(QStringLiteral("merge_stop_button"));
    progressRow->addWidget(stop);
    progressRow->addStretch(1);
    progressLayout->addLayout(progressRow);
    progressLayout->addStretch(2);
    m_pages->addWidget(m_progressPage);

    // The model gets the review before anything has been read; `reload` in onFinished is what
    // makes it take up the result.
    m_model = new MergeReviewModel(session.review(), this);
    m_filter = new MergeReviewFilter(m_model, this);
    m_view = new QTableView(m_pages);
    m_view->setObjectName(QStringLiteral("merge_view"));
    m_view->setModel(m_filter);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Typing on a cell starts editing as a double click or the edit key does.
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->verticalHeader()->hide();
    // Fixed row heights: a source of 100,000 lines scrolls without measuring each row.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    QHeaderView* header = m_view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    const int em = m_view->fontMetrics().horizontalAdvance(u'中');
    // The tick box and the longest status, 同码已有.
    header->resizeSection(MergeReviewModel::StatusColumn, em * 5 + 40);
    header->resizeSection(MergeReviewModel::TextColumn, em * 14);
    header->resizeSection(MergeReviewModel::CodeColumn, em * 5);
    // Weights of Rime's dictionaries run to nine digits, their lines to six, and the
    // sort arrow needs its room.
    const int digit = m_view->fontMetrics().horizontalAdvance(u'0');
    // With digits 7 pixels wide and an em of 14, the weight column gets max(42, 79) = 79 pixels
    // and the line column max(42, 66) = 66.
    header->resizeSection(MergeReviewModel::WeightColumn, std::max(em * 3, digit * 9 + 16));
    header->resizeSection(MergeReviewModel::LineColumn, std::max(em * 3, digit * 6 + 24));
    // Source order until a header is clicked; a third click returns to it.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorClearable(true);
    // Enabling sorting sorts at once by the header's current indicator, so the indicator must
    // already be cleared above or the table would open sorted by a column.
    m_view->setSortingEnabled(true);
    m_pages->addWidget(m_view);
    layout->addWidget(m_pages, 1);

    m_summaryLabel = plainLabel(QString(), this);
    m_summaryLabel->setObjectName(QStringLiteral("merge_summary"));
    m_summaryLabel->setWordWrap(true);
    layout->addWidget(m_summaryLabel);

    auto* buttons = new QDialogButtonBox(this);
    m_tickAll = buttons->addButton(QStringLiteral("全选"), QDialogButtonBox::ActionRole);
    m_tickNone = buttons->addButton(QStringLiteral("全不选"), QDialogButtonBox::ActionRole);
    QPushButton* tickAll = m_tickAll;
    QPushButton* tickNone = m_tickNone;
    tickAll->setObjectName(QStringLiteral("merge_tick_all"));
    tickNone->setObjectName(QStringLiteral("merge_tick_none"));
    tickAll->setToolTip(QStringLiteral("勾选列表中显示的每一行"));
    tickNone->setToolTip(QStringLiteral("取消勾选列表中显示的每一行"));
    m_addButton = buttons->addButton(QStringLiteral("添加所选"), QDialogButtonBox::AcceptRole);
    m_addButton->setObjectName(QStringLiteral("merge_add_button"));
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tickAll, &QPushButton::clicked, this, [this] { tickShown(true); });
    connect(tickNone, &QPushButton::clicked, this, [this] { tickShown(false); });
    connect(m_statusBar, &StatusFilterBar::statusChosen, m_filter, &MergeReviewFilter::setStatus);
    // This button ends the reading but leaves the dialog open, so another encoding or format can
    // still be chosen; onFinished has the message for a reading that ended early.
    connect(stop, &QPushButton::clicked, &m_session, &MergeSession::cancel);
    connect(m_model, &MergeReviewModel::reviewChanged, this, &MergeDialog::updateSummary);
    connect(&m_session, &MergeSession::progressChanged, this, &MergeDialog::onProgress);
    connect(&m_session, &MergeSession::finished, this, &MergeDialog::onFinished);
    // Escape and closing the window reject the dialog too, so a reading still under way is
    // cancelled however the user leaves without adding.
    connect(this, &QDialog::rejected, &m_session, &MergeSession::cancel);
    // `activated` fires only for a choice by the user. showChoices can therefore set both boxes
    // from code without starting the reading over.
    connect(m_encodingBox, &QComboBox::activated, this, &MergeDialog::chooseEncoding);
    connect(m_formatBox, &QComboBox::activated, this, &MergeDialog::chooseFormat);

    resize(900, 560);
    m_addButton->setEnabled(false);
    // Started last, when every connection is in place, so no signal is missed. `finished` must not
    // arrive before showReading has run, or the progress page would cover the result.
    m_session.start();
    showReading();
}

// The format and encoding boxes are left as they are, so a wrong guess can be corrected without
// waiting for the reading to end.
void MergeDialog::showReading()
{
    m_progressBar->setValue(0);
    m_problemLabel->hide();
    m_statusBar->hide();
    m_pages->setCurrentWidget(m_progressPage);
    m_addButton->setEnabled(false);
    m_tickAll->setEnabled(false);
    m_tickNone->setEnabled(false);
}

void MergeDialog::showChoices()
{
    const std::optional<SourceFormat> format = m_session.format();
    // An index of -1 leaves the box blank while the format is not yet known.
    m_formatBox->setCurrentIndex(format ? m_formatBox->findData(static_cast<int>(*format)) : -1);
    // A binary file has no text encoding to choose: its strings are UTF-16 LE, and the box
    // says so without offering a choice.
    const bool binary = format == SourceFormat::MicrosoftPhrases;
    const text::TextEncoding shown = binary ? text::TextEncoding::Utf16LE : m_session.encoding();
    m_encodingBox->setCurrentIndex(m_encodingBox->findData(static_cast<int>(shown)));
    // While the box is disabled the user cannot reach chooseEncoding; the next call for a text
    // format enables it again.
    m_encodingBox->setEnabled(!binary);
}

void MergeDialog::onProgress(int percent)
{
    // The encoding and the format in use, as soon as the reading knows them.
    showChoices();
    m_progressBar->setValue(percent);
}

void MergeDialog::onFinished()
{
    m_pages->setCurrentWidget(m_view);
    // Reloaded before updateSummary, which takes its status counts from the model.
    m_model->reload();
    showChoices();
    // One message at most is shown: the session's own problem comes first, then the note that the
    // reading was cancelled, and only for a complete reading what the review says about the
    // source.
    QString problem = m_session.problem();
    if (problem.isEmpty() && !m_session.isComplete())
        problem = QStringLiteral("已取消读取，没有添加任何内容。");
    else if (problem.isEmpty())
        problem = m_session.review().sourceProblem();
    m_problemLabel->setText(problem);
    m_problemLabel->setVisible(!problem.isEmpty());
    updateSummary();
}

// Runs at the end of a reading and again whenever the model reports a change, such as a tick.
void MergeDialog::updateSummary()
{
    // Nothing can be added from an incomplete reading. The status bar and the tick buttons keep
    // the state showReading gave them.
    if (!m_session.isComplete()) {
        m_summaryLabel->clear();
        m_addButton->setEnabled(false);
        return;
    }
    const MergeReview& review = m_session.review();
    const MergeReview::Counts counts = review.counts();
    const auto total = static_cast<qsizetype>(review.rows().size());
    // The total counts all rows of the review, not only those the filter lets through.
    m_statusBar->setCounts(m_model->statusCounts(), total);
    m_statusBar->setVisible(total > 0);
    m_tickAll->setEnabled(total > 0);
    m_tickNone->setEnabled(total > 0);
    // The same words for every source: its format, then the encoding its text is in (the
    // strings of a binary file are UTF-16 LE, as the encoding box shows).
    const std::optional<SourceFormat> format = m_session.format();
    const bool binary = format == SourceFormat::MicrosoftPhrases;
    const QString read =
        QStringLiteral("读取为 %1，%2")
            .arg(format ? sourceFormatName(*format) : QString(),
                 text::encodingName(binary ? text::TextEncoding::Utf16LE : m_session.encoding()));
    QString summary = total == 0 ? QStringLiteral("%1：文件中没有短语。").arg(read)
                                 : QStringLiteral("%1，共 %2 条，已勾选 %3 条。")
                                       .arg(read, countText(total), countText(counts.ticked));
    // The extra line tells what ticking such an entry does, which depends on the review's clean-up
    // mode: it replaces the table's word under OnePerCode and joins it otherwise.
    if (counts.of(ReviewStatus::SameCode) > 0) {
        summary += review.mode() == CleanupMode::OnePerCode
                       ? QStringLiteral("\n同码已有：保存时每个编码只留一条，勾选的新词会替换表中"
                                        "原有的词（设置 → 保留同码多词 可两者都保留）。")
                       : QStringLiteral("\n同码已有：保留同码多词已打开，勾选的新词与表中原有的词"
                                        "都保留。");
    }
    m_summaryLabel->setText(summary);
    // At least one tick is needed, so unticking the last row disables the button again.
    m_addButton->setEnabled(counts.ticked > 0);
}

void MergeDialog::chooseEncoding(int index)
{
    // Emptied first, so that the view holds no rows of the old review while the session turns to
    // the new encoding.
    m_model->clear();
    m_session.setEncoding(static_cast<text::TextEncoding>(m_encodingBox->itemData(index).toInt()));
    showReading();
}

void MergeDialog::chooseFormat(int index)
{
    // The same order as in chooseEncoding, for the same reason.
    m_model->clear();
    m_session.setFormat(static_cast<SourceFormat>(m_formatBox->itemData(index).toInt()));
    showReading();
}

void MergeDialog::tickShown(bool ticked)
{
    // The filter says which rows are meant: with 30 of 120 rows showing, 30 are set and the hidden
    // 90 keep their ticks. Since they go straight to the model, they must be the model's row
    // numbers, not the view's.
    m_model->setTicked(m_filter->shownRows(), ticked);
}

} // namespace tovalune
