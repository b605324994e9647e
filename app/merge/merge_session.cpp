/*
 * Reads a source file and classifies its entries on a worker thread, then hands the finished
 * review to the window's thread. start(), setEncoding() and setFormat() each give up the current
 * Run and begin a new one with the choices known so far. While it works, a timer polls the Run's
 * atomics for progress and guesses; its plain fields are collected after the thread has ended. A
 * Run given up finishes on its own, its result dropped, and the destructor waits for those still
 * listed.
 */
#include "app/merge/merge_session.h"

#include "base/failure.h"
#include "base/source_file.h"
#include "phrases/microsoft_phrases.h"
#include "phrases/text_replacements.h"

#include <QThread>
#include <QTimer>

#include <atomic>

namespace tovalune {

namespace {

// Lines (or entries) of the review per step: a step of the longest lines still ends well
// within the time a cancelled reading may take to stop.
constexpr qsizetype kLinesPerStep = 2000;
// How often the window looks at the reading's progress.
constexpr int kProgressIntervalMs = 50;

} // namespace

// One reading, shared by the window's thread and the reading's own; the reading touches
// nothing else. What it has found out so far is published through the atomics.
struct MergeSession::Run {
    Run(const PhraseLines& table, ReviewRules rules)
        : review(table, std::move(rules))
    {
    }

    QString path;
    QByteArray bytes;
    // Tells a file read and found empty from one not read yet; the bytes are empty in both cases.
    bool haveBytes = false;
    std::optional<text::TextEncoding> encoding;
    std::optional<SourceFormat> format;
    MergeReview review;
    // Plain fields, written by the worker and read by collect() after wait(), so they need no
    // lock.
    QString problem;
    bool complete = false;

    std::atomic<bool> cancelled{false};
    std::atomic<int> percent{0};
    // -1 until the worker has settled on a value; takeChoices() skips negative numbers.
    std::atomic<int> usedEncoding{-1};
    std::atomic<int> usedFormat{-1};

    // Relaxed order is enough: the flag asks for a stop and publishes no other data.
    bool keepGoing() const { return !cancelled.load(std::memory_order_relaxed); }
    void useEncoding(text::TextEncoding e) { usedEncoding = static_cast<int>(e); }
    void useFormat(SourceFormat f) { usedFormat = static_cast<int>(f); }

    // Everything up to the review's first step; false when there is nothing to review.
    bool prepare()
    {
        // A chosen format comes before guessing. The Microsoft file is tested on raw bytes, ahead
        // of decoding, and on that path usedEncoding stays -1.
        std::optional<SourceFormat> chosen = format;
        if (!chosen && isMicrosoftPhraseFile(bytes))
            chosen = SourceFormat::MicrosoftPhrases;
        if (chosen == SourceFormat::MicrosoftPhrases) {
            useFormat(SourceFormat::MicrosoftPhrases);
            MicrosoftPhraseRead read = readMicrosoftPhrases(bytes);
            // Nothing read at all is the file's problem; entries before a fault are offered.
            if (read.entries.isEmpty() && !read.problem.isEmpty()) {
                problem = read.problem;
                return false;
            }
            // A problem found after some entries travels with them into the review instead of
            // ending the run.
            review.start(std::move(read.entries), std::move(read.problem));
            return true;
        }
        if (isBinaryPropertyList(bytes)) {
            useFormat(SourceFormat::TextReplacements);
            problem = binaryPropertyListProblem();
            return false;
        }
        const text::TextEncoding used = encoding.value_or(text::detectEncoding(bytes));
        // Published before decoding, so the window can show the encoding while a long text is
        // still being decoded.
        useEncoding(used);
        QString text = text::decodeText(bytes, used);
        // Decoding is not given the cancel flag, so this is the first chance to stop after it.
        if (!keepGoing())
            return false;
        if (!chosen)
            chosen = guessSourceFormat(text);
        if (!chosen) {
            problem = QStringLiteral(
                "无法识别文件格式：它不像 Rime 短语表、自定义短语（编码,顺序=短语）、词语列表、"
                "macOS 文本替换或微软用户自定义短语。可以在上面选择格式再试。");
            return false;
        }
        useFormat(*chosen);
        review.start(std::move(text), *chosen);
        return true;
    }

    void work()
    {
        // An exception leaving the thread's function would end the program; here it becomes the
        // problem text, and complete stays false.
        try {
            if (!haveBytes) {
                std::optional<QByteArray> read =
                    readSourceFile(path, kSourceFileLimit, [this] { return keepGoing(); });
                if (!read)
                    return;
                bytes = *std::move(read);
                haveBytes = true;
            }
            if (!keepGoing() || !prepare())
                return;
            // Cancelling takes effect between steps, so a step's length bounds the wait for a run
            // given up here.
            while (keepGoing()) {
                if (review.step(kLinesPerStep)) {
                    complete = true;
                    return;
                }
                percent = review.progressPercent();
            }
        } catch (const std::exception& failure) {
            problem = describeFailure(failure);
        }
    }
};

MergeSession::MergeSession(QString path, const PhraseLines& table, ReviewRules rules,
                           QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_table(table)
    , m_rules(std::move(rules))
    , m_review(m_table, m_rules)
    , m_progressTimer(new QTimer(this))
{
    m_progressTimer->setInterval(kProgressIntervalMs);
    connect(m_progressTimer, &QTimer::timeout, this, &MergeSession::showProgress);
}

// With the bytes supplied, the worker skips reading the path, even if they are empty.
MergeSession::MergeSession(QString path, QByteArray bytes, const PhraseLines& table,
                           ReviewRules rules, QObject* parent)
    : MergeSession(std::move(path), table, std::move(rules), parent)
{
    m_bytes = std::move(bytes);
    m_haveBytes = true;
}

MergeSession::~MergeSession()
{
    // Moves a current run into m_abandoned, so the loop below covers it too.
    abandonRun();
    // A reading given up stops at its next step.
    for (QThread* thread : m_abandoned) {
        thread->wait();
        delete thread;
    }
}

void MergeSession::start()
{
    startRun();
}

void MergeSession::setEncoding(text::TextEncoding encoding)
{
    m_encoding = encoding;
    m_encodingKnown = true;
    startRun();
}

void MergeSession::setFormat(SourceFormat format)
{
    m_format = format;
    m_formatChosen = true;
    startRun();
}

// A known encoding, even a detected one, is kept for the next run, while a guessed format is
// forgotten and guessed again. Changing the encoding thus guesses the format anew from the new
// text; changing the format keeps the encoding.
void MergeSession::startRun()
{
    abandonRun();
    m_problem.clear();
    m_complete = false;
    m_review = MergeReview(m_table, m_rules);
    auto run = std::make_shared<Run>(m_table, m_rules);
    run->path = m_path;
    run->bytes = m_bytes;
    run->haveBytes = m_haveBytes;
    if (m_encodingKnown)
        run->encoding = m_encoding;
    if (m_formatChosen)
        run->format = m_format;
    else
        m_format.reset();
    m_run = run;
    // The thread's function shares ownership of the Run, so the data outlives m_run when the run
    // is given up.
    m_thread = QThread::create([run] { run->work(); });
    connect(m_thread, &QThread::finished, this, [this, run] { collect(run); });
    // No real percentage equals -1, so the showProgress() below reports even 0.
    m_shownPercent = -1;
    m_progressTimer->start();
    m_thread->start();
    showProgress();
}

void MergeSession::abandonRun()
{
    if (!m_run)
        return;
    m_run->cancelled = true;
    m_progressTimer->stop();
    QThread* thread = m_thread;
    // Cuts the link to collect(). It has to come before the connection to forget, which it would
    // remove as well.
    thread->disconnect(this);
    m_abandoned.push_back(thread);
    // May be called twice, directly and by the signal; the second erase finds nothing, so the
    // thread is scheduled for deletion once.
    const auto forget = [this, thread] {
        if (std::erase(m_abandoned, thread) > 0)
            thread->deleteLater();
    };
    connect(thread, &QThread::finished, this, forget);
    // It may have ended before the connection was made.
    if (thread->isFinished())
        forget();
    m_run.reset();
    m_thread = nullptr;
}

void MergeSession::collect(const std::shared_ptr<Run>& run)
{
    // A finished signal already queued can still arrive after its run was given up or collected by
    // runToEnd(); such a late call ends here.
    if (run != m_run)
        return;
    m_progressTimer->stop();
    // finished is emitted shortly before the thread has really ended, and it must have ended
    // before it is deleted.
    m_thread->wait();
    m_thread->deleteLater();
    m_thread = nullptr;
    m_run.reset();
    // Picks up guesses made since the last tick of the timer.
    takeChoices(*run);
    // Kept even when the run failed, so trying another format or encoding does not read the file
    // again.
    if (run->haveBytes && !m_haveBytes) {
        m_bytes = std::move(run->bytes);
        m_haveBytes = true;
    }
    m_problem = run->problem;
    m_complete = run->complete;
    if (run->complete)
        m_review = std::move(run->review);
    // The signals come last, when the session's state is settled and a listener may start a new
    // run. 100 is sent after a failure too; m_complete and m_problem tell the outcomes apart.
    Q_EMIT progressChanged(100);
    Q_EMIT finished();
}

void MergeSession::showProgress()
{
    if (!m_run)
        return;
    takeChoices(*m_run);
    const int percent = m_run->percent;
    if (percent != m_shownPercent) {
        m_shownPercent = percent;
        Q_EMIT progressChanged(percent);
    }
}

void MergeSession::takeChoices(const Run& run)
{
    if (const int encoding = run.usedEncoding; encoding >= 0) {
        m_encoding = static_cast<text::TextEncoding>(encoding);
        m_encodingKnown = true;
    }
    if (const int format = run.usedFormat; format >= 0)
        m_format = static_cast<SourceFormat>(format);
}

// finished goes out here as well, with m_complete still false and m_problem empty, as startRun()
// left them.
void MergeSession::cancel()
{
    if (!m_run)
        return;
    abandonRun();
    Q_EMIT finished();
}

void MergeSession::runToEnd()
{
    if (!m_run)
        return;
    m_thread->wait();
    // A copy is needed: collect() takes a reference and resets m_run, which would empty its own
    // argument.
    const std::shared_ptr<Run> run = m_run;
    collect(run);
}

} // namespace tovalune
