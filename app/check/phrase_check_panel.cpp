#include "app/check/phrase_check_panel.h"

#include "app/check/phrase_problem_model.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>

namespace tovalune {

// What the worker reads and writes: the copy it checks, its progress and its result.
// Shared with the worker thread, which outlives the panel's interest in it when a new
// check replaces it.
struct PhraseCheckPanel::Job {
    PhraseLines lines;
    CheckOptions options;
    std::vector<qsizetype> lineNumbers;
    quint64 generation = 0;
    std::atomic<qsizetype> done{0};
    std::atomic<qsizetype> total{1};
    std::atomic<bool> cancelled{false};
    std::vector<PhraseProblem> problems;
};

PhraseCheckPanel::PhraseCheckPanel(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("phrase_check_panel"));
    setWindowTitle(QStringLiteral("检查短语表"));
    resize(1280, 560);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("check_summary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("check_progress"));
    m_progress->setRange(0, 1000);
    m_progress->setFormat(QStringLiteral("%p%"));

    m_model = new PhraseProblemModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("check_problems"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    // Fixed row heights: a table whose every line is wrong has a million rows.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    QHeaderView* header = m_view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->resizeSection(PhraseProblemModel::LineNumber, 60);
    header->resizeSection(PhraseProblemModel::LineText, 300);
    header->resizeSection(PhraseProblemModel::Problem, 440);
    header->resizeSection(PhraseProblemModel::RimeReading, 250);

    m_outcome = new QLabel(this);
    m_outcome->setObjectName(QStringLiteral("check_outcome"));
    m_outcome->setTextFormat(Qt::PlainText);
    m_outcome->setWordWrap(true);
    m_outcome->hide();

    m_fixSelected = new QPushButton(QStringLiteral("修复所选"), this);
    m_fixSelected->setObjectName(QStringLiteral("fix_selected_button"));
    m_fixAll = new QPushButton(QStringLiteral("全部修复"), this);
    m_fixAll->setObjectName(QStringLiteral("fix_all_button"));
    m_recheck = new QPushButton(QStringLiteral("重新检查"), this);
    m_recheck->setObjectName(QStringLiteral("recheck_button"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("close_check_button"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_fixSelected);
    buttons->addWidget(m_fixAll);
    buttons->addStretch(1);
    buttons->addWidget(m_recheck);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_progress);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_outcome);
    layout->addLayout(buttons);

    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(50);
    connect(m_progressTimer, &QTimer::timeout, this, &PhraseCheckPanel::showProgress);

    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT lineActivated(m_model->problems()[static_cast<std::size_t>(index.row())].row);
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PhraseCheckPanel::updateButtons);
    connect(m_fixSelected, &QPushButton::clicked, this,
            [this] { Q_EMIT fixRequested(selectedProblems()); });
    // A copy: the fixes make the window check again, which replaces the model's rows.
    connect(m_fixAll, &QPushButton::clicked, this, [this] {
        const std::vector<PhraseProblem> all = m_model->problems();
        Q_EMIT fixRequested(all);
    });
    connect(m_recheck, &QPushButton::clicked, this, &PhraseCheckPanel::recheckRequested);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    updateButtons();
}

PhraseCheckPanel::~PhraseCheckPanel()
{
    stopCheck();
}

void PhraseCheckPanel::startCheck(PhraseLines lines, CheckOptions options, quint64 generation,
                                  const QString& heading, std::vector<qsizetype> lineNumbers)
{
    stopCheck();
    m_heading = heading;
    m_fileChanged = false;
    m_outcome->hide();
    m_model->clear();
    auto job = std::make_shared<Job>();
    job->lines = std::move(lines);
    job->options = std::move(options);
    job->lineNumbers = std::move(lineNumbers);
    job->generation = generation;
    m_job = job;
    m_summary->setText(QStringLiteral("%1：正在检查 %2 行…").arg(heading).arg(job->lines.size()));
    m_progress->setValue(0);
    m_progress->show();
    m_thread = QThread::create([job] {
        job->problems =
            checkPhraseLines(job->lines, job->options, [&job](qsizetype done, qsizetype total) {
                job->done = done;
                job->total = std::max<qsizetype>(total, 1);
                return !job->cancelled.load();
            });
    });
    connect(m_thread, &QThread::finished, this, [this, job] { finishCheck(job); });
    m_thread->start();
    m_progressTimer->start();
    updateButtons();
}

void PhraseCheckPanel::stopCheck()
{
    if (!m_thread)
        return;
    m_job->cancelled = true;
    // A cancelled check ends within a few thousand lines.
    m_thread->disconnect(this);
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_job.reset();
    m_progressTimer->stop();
}

void PhraseCheckPanel::showProgress()
{
    if (m_job)
        m_progress->setValue(static_cast<int>(m_job->done * 1000 / m_job->total));
}

void PhraseCheckPanel::finishCheck(const std::shared_ptr<Job>& job)
{
    if (job != m_job)
        return;
    m_thread->wait();
    m_thread->deleteLater();
    m_thread = nullptr;
    m_job.reset();
    m_progressTimer->stop();
    m_progress->hide();
    m_generation = job->generation;
    const qsizetype checked = job->lines.size();
    m_model->setProblems(std::move(job->lines), std::move(job->problems), std::move(job->options),
                         std::move(job->lineNumbers));
    const auto found = static_cast<qsizetype>(m_model->problems().size());
    if (found == 0) {
        m_summary->setText(
            QStringLiteral("%1：检查了 %2 行，没有发现问题").arg(m_heading).arg(checked));
    } else {
        m_summary->setText(QStringLiteral("%1：检查了 %2 行，%3 行有问题，其中 %4 行可以自动修复。"
                                          "点一行可在列表中找到它。")
                               .arg(m_heading)
                               .arg(checked)
                               .arg(found)
                               .arg(m_model->fixableCount()));
    }
    updateButtons();
    Q_EMIT checkFinished();
}

std::vector<PhraseProblem> PhraseCheckPanel::selectedProblems() const
{
    QModelIndexList rows = m_view->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<PhraseProblem> selected;
    for (const QModelIndex& index : rows)
        selected.push_back(m_model->problems()[static_cast<std::size_t>(index.row())]);
    return selected;
}

void PhraseCheckPanel::showFileChangedOnDisk()
{
    m_fileChanged = true;
    m_summary->setText(QStringLiteral("文件已被其他程序修改，这里的结果可能已过时。"
                                      "点主窗口状态栏的“重新载入”后会重新检查。"));
    updateButtons();
}

void PhraseCheckPanel::showOutcome(const QString& text)
{
    m_outcome->setText(text);
    m_outcome->setVisible(!text.isEmpty());
}

void PhraseCheckPanel::updateButtons()
{
    const bool ready = !m_thread && !m_fileChanged;
    bool selectedFixable = false;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows()) {
        if (m_model->problems()[static_cast<std::size_t>(index.row())].fix) {
            selectedFixable = true;
            break;
        }
    }
    m_fixSelected->setEnabled(ready && selectedFixable);
    m_fixAll->setEnabled(ready && m_model->fixableCount() > 0);
    m_recheck->setEnabled(!m_thread);
}

} // namespace tovalune
