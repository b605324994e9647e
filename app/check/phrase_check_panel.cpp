/*
 * Runs one check at a time on a worker thread and shows what it found in a table. startCheck fills
 * a Job, starts the thread and returns; a timer moves the progress bar from the job's atomics; the
 * thread's finished signal brings finishCheck, which hands the job's data to the model and emits
 * checkFinished. m_thread and m_job are set and cleared together, and a non-null m_thread means
 * that a check is running. A second, single-shot timer reports where the user left the window.
 * updateButtons has to run after a change of the thread, the rows or the changed-file flag, or the
 * buttons keep their old state.
 */
#include "app/check/phrase_check_panel.h"

#include "app/check/phrase_problem_model.h"
#include "base/atomic_file.h"
#include "phrases/phrase_file.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace tovalune {

// What the worker reads and writes: the copy it checks, its progress and its result.
// Shared with the worker thread, which outlives the panel's interest in it when a new
// check replaces it.
struct PhraseCheckPanel::Job {
    PhraseLines lines;
    CheckOptions options;
    // One number for each of `lines`, in the same order, or empty, which leaves the lines numbered
    // by position plus one.
    std::vector<qsizetype> lineNumbers;
    QString numberingFile;
    // The file was to number the lines but does not hold them all (or cannot be read).
    bool numberedInList = false;
    quint64 generation = 0;
    // Both threads touch these three while the check runs, hence the atomics. The other fields are
    // plain: the panel fills them before the start, the worker writes its results, and the panel
    // reads those after wait(). `total` starts at 1 because showProgress divides by it, possibly
    // before the first report.
    std::atomic<qsizetype> done{0};
    std::atomic<qsizetype> total{1};
    std::atomic<bool> cancelled{false};
    PhraseProblems problems;
};

PhraseCheckPanel::PhraseCheckPanel(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("phrase_check_panel"));
    setWindowTitle(QStringLiteral("检查短语表"));
    resize(1280, 560);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("check_summary"));
    // Plain text because the heading can hold a file name: by default QLabel would render one that
    // looks like markup as rich text.
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("check_progress"));
    // Thousandths move the bar in finer steps than whole percents; the format still prints a
    // percentage, so a value of 250 reads 25%.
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
    // A window being dragged moves many times a second: its place is stored once it rests.
    m_placeTimer = new QTimer(this);
    m_placeTimer->setSingleShot(true);
    m_placeTimer->setInterval(400);
    connect(m_placeTimer, &QTimer::timeout, this, &PhraseCheckPanel::announcePlace);

    // A row of the view counts problems, not lines: with problems at positions 4 and 9, the second
    // row has to announce 9. rowAt does that step.
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT lineActivated(m_model->problems().rowAt(static_cast<std::size_t>(index.row())));
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PhraseCheckPanel::updateButtons);
    connect(m_fixSelected, &QPushButton::clicked, this,
            [this] { Q_EMIT fixRequested(selectedProblems()); });
    // A copy: the fixes make the window check again, which replaces the model's rows.
    connect(m_fixAll, &QPushButton::clicked, this, [this] {
        const PhraseProblems& problems = m_model->problems();
        const std::vector<PhraseProblem> all(problems.begin(), problems.end());
        Q_EMIT fixRequested(all);
    });
    connect(m_recheck, &QPushButton::clicked, this, &PhraseCheckPanel::recheckRequested);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    updateButtons();
}

// Destroying a QThread that is still running aborts the program, and this one has no parent to
// delete it, so the worker is cancelled, awaited and deleted here.
PhraseCheckPanel::~PhraseCheckPanel()
{
    stopCheck();
}

void PhraseCheckPanel::startCheck(PhraseLines lines, CheckOptions options, quint64 generation,
                                  const QString& heading, std::vector<qsizetype> lineNumbers,
                                  const QString& numberingFile)
{
    // Has to come first: m_thread and m_job are overwritten below, and the old thread could then
    // be neither cancelled nor deleted. It blocks this thread until the old worker has stopped.
    stopCheck();
    m_heading = heading;
    m_fileChanged = false;
    // Each new check hides the outcome line, so a caller that wants to report a fix calls
    // showOutcome after startCheck, not before.
    m_outcome->hide();
    m_model->clear();
    auto job = std::make_shared<Job>();
    job->lines = std::move(lines);
    job->options = std::move(options);
    job->lineNumbers = std::move(lineNumbers);
    // Numbers given by the caller win; the worker reads the file only when there are none.
    if (job->lineNumbers.empty())
        job->numberingFile = numberingFile;
    job->generation = generation;
    m_job = job;
    m_summary->setText(QStringLiteral("%1：正在检查 %2 行…").arg(heading).arg(job->lines.size()));
    m_progress->setValue(0);
    m_progress->show();
    // The thread holds its own reference to the job and none to the panel, so the worker never
    // touches a widget or a member.
    m_thread = QThread::create([job] {
        job->problems =
            checkPhraseLines(job->lines, job->options, [&job](qsizetype done, qsizetype total) {
                // Called by the check as it goes along; returning false asks it to stop, which is
                // how stopCheck's flag reaches it. The lower bound of 1 keeps the division in
                // showProgress valid for an empty table.
                job->done = done;
                job->total = std::max<qsizetype>(total, 1);
                return !job->cancelled.load();
            });
        // The user finds a line in the file by its number there: the list leaves out the
        // header and what the reading merged.
        if (job->numberingFile.isEmpty() || job->cancelled.load())
            return;
        // An exception that left the thread's function would end the program, so an unreadable
        // file becomes the same flag as one that does not match.
        try {
            // A 0 stands for a line the file does not hold. One is enough to drop the whole
            // numbering: 3, 0, 5 leaves lineNumbers empty, so that file numbers and list positions
            // are not mixed in one column.
            std::vector<qsizetype> numbers =
                fileLineNumbers(job->lines, readWholeFile(job->numberingFile));
            if (std::find(numbers.begin(), numbers.end(), 0) == numbers.end())
                job->lineNumbers = std::move(numbers);
            else
                job->numberedInList = true;
        } catch (const std::exception&) {
            job->numberedInList = true;
        }
    });
    // With `this` as the context, the call is queued to the panel's own thread, where finishCheck
    // may touch widgets. The lambda's copy of `job` tells finishCheck which check ended.
    connect(m_thread, &QThread::finished, this, [this, job] { finishCheck(job); });
    m_thread->start();
    m_progressTimer->start();
    updateButtons();
}

void PhraseCheckPanel::stopCheck()
{
    if (!m_thread)
        return;
    // Set before the wait, which would otherwise last for the rest of the check. m_job can be used
    // unchecked since it is set whenever m_thread is.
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
    // Scales to the bar's range: 2500 of 10000 lines gives 250. Multiplying first matters, as done
    // / total alone would be 0 in integers until the end.
    if (m_job)
        m_progress->setValue(static_cast<int>(m_job->done * 1000 / m_job->total));
}

void PhraseCheckPanel::finishCheck(const std::shared_ptr<Job>& job)
{
    // A call already queued when stopCheck disconnected the thread can still arrive. Its job is no
    // longer the current one, and going on would take down the check that replaced it.
    if (job != m_job)
        return;
    // The finished signal is sent shortly before the thread has really ended; the wait closes that
    // gap before the deletion and before the job's plain fields are read.
    m_thread->wait();
    m_thread->deleteLater();
    m_thread = nullptr;
    // The data stays alive: `job` refers to the copy held by the connected lambda, not to this
    // member.
    m_job.reset();
    m_progressTimer->stop();
    m_progress->hide();
    // Set at the end and not in startCheck, so checkedGeneration() names the content of the last
    // finished check while another one runs.
    m_generation = job->generation;
    // Counted before the lines are moved into the model below.
    const qsizetype checked = job->lines.size();
    const QString heading =
        job->numberedInList ? m_heading + QStringLiteral("（文件与列表不一致，行号为列表中的序号）")
                            : m_heading;
    m_model->setProblems(std::move(job->lines), std::move(job->problems), std::move(job->options),
                         std::move(job->lineNumbers));
    const auto found = static_cast<qsizetype>(m_model->problems().size());
    if (found == 0) {
        m_summary->setText(
            QStringLiteral("%1：检查了 %2 行，没有发现问题").arg(heading).arg(checked));
    } else {
        m_summary->setText(QStringLiteral("%1：检查了 %2 行，%3 行有问题，其中 %4 行可以自动修复。"
                                          "点一行可在列表中找到它。")
                               .arg(heading)
                               .arg(checked)
                               .arg(found)
                               .arg(m_model->fixableCount()));
    }
    updateButtons();
    Q_EMIT checkFinished();
}

std::vector<PhraseProblem> PhraseCheckPanel::selectedProblems() const
{
    // selectedRows() gives no promise about order, often following the clicks, so the rows are
    // sorted to come out as the table shows them.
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
    // Keeps both fix buttons disabled until the next startCheck clears it.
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

// The size is first cut down to the free area. QRect::right() is the last column inside, hence the
// + 1: a window ending at column 899 puts a panel 1280 wide at 908, ending at 2187, which is 899 +
// 8 + 1280, the value tested against the screen's last column.
QRect PhraseCheckPanel::besideWindow(const QRect& window, const QSize& size, const QRect& available)
{
    constexpr int gap = 8;
    const QSize fitting = size.boundedTo(available.size());
    QPoint at;
    if (window.right() + gap + fitting.width() <= available.right()) {
        at = QPoint(window.right() + 1 + gap, window.top());
    } else if (window.left() - gap - fitting.width() >= available.left()) {
        at = QPoint(window.left() - gap - fitting.width(), window.top());
    } else {
        at = window.center() - QPoint(fitting.width() / 2, fitting.height() / 2);
    }
    // The upper bound cannot fall below the lower one, which std::clamp requires, because
    // `fitting` is no larger than the free area.
    at.setX(std::clamp(at.x(), available.left(), available.right() + 1 - fitting.width()));
    at.setY(std::clamp(at.y(), available.top(), available.bottom() + 1 - fitting.height()));
    return QRect(at, fitting);
}

void PhraseCheckPanel::placeFor(const QWidget* window, const std::optional<QRect>& remembered)
{
    // A place on a screen that is no longer there is not used.
    if (remembered && QGuiApplication::screenAt(remembered->center()) != nullptr) {
        resize(remembered->size());
        move(remembered->topLeft());
    } else {
        const QScreen* screen = window->screen();
        const QRect available =
            screen != nullptr ? screen->availableGeometry() : window->frameGeometry();
        const QRect beside = besideWindow(window->frameGeometry(), size(), available);
        resize(beside.size());
        move(beside.topLeft());
    }
    // Taken as the starting point, so that announcePlace does not report the program's own placing
    // as a move by the user.
    m_place = place();
}

QRect PhraseCheckPanel::place() const
{
    return QRect(pos(), size());
}

void PhraseCheckPanel::announcePlace()
{
    // hideEvent calls this ahead of the timer; stopping it prevents a second run. Nothing is said
    // if the panel was never placed or is back where it was.
    m_placeTimer->stop();
    if (!m_place || place() == *m_place)
        return;
    m_place = place();
    Q_EMIT placeChanged(*m_place);
}

void PhraseCheckPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Moves before the window is shown come from placeFor, not from the user. Each further move
    // restarts the timer, so it fires 400 ms after the last one.
    if (isVisible())
        m_placeTimer->start();
}

void PhraseCheckPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        m_placeTimer->start();
}

void PhraseCheckPanel::hideEvent(QHideEvent* event)
{
    // Closed right after a move: the place is said now.
    if (m_placeTimer->isActive())
        announcePlace();
    QWidget::hideEvent(event);
}

void PhraseCheckPanel::updateButtons()
{
    // Fixes wait for a finished check and a file that has not changed underneath; a new check
    // needs only the former. One fixable row in the selection is enough, as the receiver skips
    // problems without a fix.
    const bool ready = !m_thread && !m_fileChanged;
    bool selectedFixable = false;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows()) {
        if (m_model->problems().hasFixAt(static_cast<std::size_t>(index.row()))) {
            selectedFixable = true;
            break;
        }
    }
    m_fixSelected->setEnabled(ready && selectedFixable);
    m_fixAll->setEnabled(ready && m_model->fixableCount() > 0);
    m_recheck->setEnabled(!m_thread);
}

} // namespace tovalune
