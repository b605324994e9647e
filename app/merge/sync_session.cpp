/*
 * Reads another computer's phrase table on a thread of its own, compares it with the table here
 * and keeps the resulting rows with a tick for each. start() copies all inputs into a Run that the
 * thread works on, and collect() moves the results into the session once the thread has ended,
 * then emits finished. The session's own members are thus touched by its own thread alone.
 * cancel() merely sets a flag; the reading still ends through collect().
 */
#include "app/merge/sync_session.h"

#include "base/failure.h"
#include "base/source_file.h"
#include "base/text_decoding.h"
#include "phrases/phrase_file.h"

#include <QThread>

#include <algorithm>
#include <atomic>

namespace tovalune {

// Serves both the copy and the saved base, so that the two are decoded alike before they are
// compared. UTF-8 bytes are parsed directly; other encodings are turned into UTF-8 first.
PhraseLines readCopyTable(const QByteArray& bytes)
{
    const text::TextEncoding encoding = text::detectEncoding(bytes);
    if (encoding == text::TextEncoding::Utf8)
        return parsePhraseFile(bytes);
    return parsePhraseFile(text::decodeText(bytes, encoding).toUtf8());
}

QString syncStatusName(SyncStatus status)
{
    switch (status) {
    case SyncStatus::Added:
        return QStringLiteral("新增");
    case SyncStatus::Deleted:
        return QStringLiteral("已删除");
    case SyncStatus::Modified:
        return QStringLiteral("已修改");
    case SyncStatus::Conflict:
        return QStringLiteral("冲突");
    case SyncStatus::Present:
        return QStringLiteral("已有");
    }
    return {};
}

// One reading, shared by the window's thread and the reading's own.
struct SyncSession::Run {
    // The inputs, filled in before the thread starts. Of all the members just the cancelled flag
    // is used by both threads at the same time, hence the atomic.
    QString path;
    std::optional<QByteArray> base;
    PhraseLines table;
    CleanupMode mode = CleanupMode::OnePerCode;
    std::atomic<bool> cancelled{false};

    // The results, written by the thread and read by collect() after it has waited for the thread
    // to end, so they need no lock.
    QByteArray bytes;
    std::vector<SyncRow> rows;
    QString problem;
    bool complete = false;

    void work()
    {
        try {
            std::optional<QByteArray> read =
                readSourceFile(path, kSourceFileLimit, [this] { return !cancelled.load(); });
            if (!read)
                return;
            bytes = *std::move(read);
            const PhraseLines theirs = readCopyTable(bytes);
            std::optional<PhraseLines> before;
            if (base) {
                // Gives a base that cannot be read its own message, so that it is not mistaken for
                // a fault in the copy.
                try {
                    before = readCopyTable(*base);
                } catch (const std::exception& failure) {
                    throw Failure(QStringLiteral("上次合并时保存的基准无法读取：%1")
                                      .arg(describeFailure(failure)));
                }
            }
            if (cancelled)
                return;
            rows = compareForSync(before, theirs, table, mode);
            // Set last: an exception or an early return on the way leaves it false, and collect()
            // then does not take the rows.
            complete = true;
        } catch (const std::exception& failure) {
            // Kept as text for collect() to report; an exception that escaped the thread's
            // function would end the program.
            problem = describeFailure(failure);
        }
    }
};

SyncSession::SyncSession(QString source, QString path, std::optional<QByteArray> base,
                         const PhraseLines& table, CleanupMode mode, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_path(std::move(path))
    , m_base(std::move(base))
    , m_table(table)
    , m_mode(mode)
{
}

SyncSession::~SyncSession()
{
    // The thread has to end before its QThread is deleted, so this may block until the reading
    // notices the flag or finishes its comparison.
    if (m_thread) {
        m_run->cancelled = true;
        m_thread->wait();
        delete m_thread;
    }
}

void SyncSession::start()
{
    if (m_thread || m_complete)
        return;
    auto run = std::make_shared<Run>();
    run->path = m_path;
    run->base = m_base;
    run->table = m_table;
    run->mode = m_mode;
    m_run = run;
    // The lambda holds its own reference to the Run, which therefore lives as long as the thread's
    // function needs it.
    m_thread = QThread::create([run] { run->work(); });
    // The signal comes from the other thread, and with the session as receiver collect() is queued
    // to the session's thread.
    connect(m_thread, &QThread::finished, this, &SyncSession::collect);
    m_thread->start();
}

void SyncSession::cancel()
{
    if (!m_thread)
        return;
    m_run->cancelled = true;
    m_problem = QStringLiteral("已取消读取，没有合并任何内容。");
}

void SyncSession::runToEnd()
{
    if (!m_thread)
        return;
    m_thread->wait();
    // Collects at once instead of through the event loop. The call queued by the thread's finished
    // signal then finds no thread and returns, so finished is emitted once.
    collect();
}

void SyncSession::collect()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    const std::shared_ptr<Run> run = std::move(m_run);
    // Tested before complete: a cancel that comes during the comparison can still meet a full
    // result, which is then dropped.
    if (run->cancelled) {
        m_problem = QStringLiteral("已取消读取，没有合并任何内容。");
    } else if (!run->complete) {
        m_problem = QStringLiteral("无法读取 %1 的短语表：%2").arg(m_source, run->problem);
    } else {
        m_complete = true;
        m_rows = std::move(run->rows);
        m_copyBytes = std::move(run->bytes);
        m_ticks.clear();
        m_ticks.reserve(m_rows.size());
        // One tick for each row in the same order, so a single index serves both lists.
        for (const SyncRow& row : m_rows)
            m_ticks.push_back(row.tickedByDefault);
    }
    Q_EMIT finished();
}

void SyncSession::setTicked(std::size_t row, bool ticked)
{
    // Guards the ticks for callers that pass a whole selection: an index out of range or an 已有 row
    // is left alone.
    if (row < m_ticks.size() && m_rows[row].status != SyncStatus::Present)
        m_ticks[row] = ticked;
}

qsizetype SyncSession::tickedCount() const
{
    return static_cast<qsizetype>(std::count(m_ticks.begin(), m_ticks.end(), true));
}

} // namespace tovalune
