/*
 * Writes files with their backups on a thread of its own, one at a time. submit puts a write into
 * a single waiting slot, run takes it from there and stores the outcome, and deliver hands
 * outcomes to m_done, called through the event loop or by finish. The mutex guards what both
 * threads touch: the slot, the flags, the hook and the finished outcomes.
 */
#include "app/document/file_writer.h"

#include "base/atomic_file.h"
#include "base/failure.h"

#include <QMetaObject>

#include <span>
#include <utility>

namespace tovalune {

FileWriteOutcome performFileWrite(const FileWrite& write)
{
    FileWriteOutcome outcome;
    // The old bytes are read before the write gives the old file to the copies.
    if (!write.capturePath.isEmpty()) {
        try {
            outcome.captured = readWholeFile(write.capturePath);
        } catch (const std::exception&) {
            // A file that can no longer be read leaves its image without bytes.
        }
    }
    try {
        const QByteArrayView bytes(write.bytes);
        BackedUpWrite written = write.backups.replaceWithBackup(write.path, std::span(&bytes, 1));
        outcome.backup = std::move(written.backup);
        outcome.backupError = std::move(written.backupFailure);
        outcome.removedLeftovers = std::move(written.write.removedLeftovers);
        outcome.fingerprint = FileFingerprint::stat(write.path);
        outcome.fingerprint.setContent(write.bytes);
    } catch (const std::exception& failure) {
        outcome.failure = describeFailure(failure);
        // The failure is passed on as text alone, so it must not stay empty after an exception.
        if (outcome.failure.isEmpty())
            outcome.failure = QStringLiteral("未知错误");
    }
    return outcome;
}

FileWriter::FileWriter(Done done, QObject* parent)
    : QObject(parent)
    , m_done(std::move(done))
{
}

// Outcomes not delivered by now never reach m_done; call finish first to get them.
FileWriter::~FileWriter()
{
    if (!m_thread)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // The thread ends once the running write and the waiting one are on disk.
    m_thread->wait();
}

void FileWriter::setBeforeWrite(std::function<void()> hook)
{
    const std::lock_guard lock(m_mutex);
    m_beforeWrite = std::move(hook);
}

quint64 FileWriter::submit(FileWrite write)
{
    const quint64 number = ++m_submitted;
    {
        const std::lock_guard lock(m_mutex);
        // A newer write replaces one not yet begun, whose number then gets no outcome. The capture
        // path is carried over, or the old bytes would be lost with the replaced write.
        if (m_waiting && write.capturePath.isEmpty())
            write.capturePath = m_waiting->second.capturePath;
        m_waiting.emplace(number, std::move(write));
    }
    if (!m_thread) {
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
    }
    m_wake.notify_one();
    return number;
}

void FileWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_waiting || m_stopping; });
        // Stopping counts only once the slot is empty, so a waiting write is still done.
        if (!m_waiting)
            return;
        auto [number, write] = std::move(*m_waiting);
        m_waiting.reset();
        // Set under the same lock that empties the slot; otherwise finish could see neither and
        // return too early.
        m_running = true;
        // Copied, because setBeforeWrite may replace the hook while it runs unlocked.
        const std::function<void()> beforeWrite = m_beforeWrite;
        lock.unlock();
        if (beforeWrite)
            beforeWrite();
        FileWriteOutcome outcome = performFileWrite(write);
        lock.lock();
        m_running = false;
        // Stored before the lock is released, so finish finds the outcome when it wakes.
        m_finished.emplace_back(number, std::move(outcome));
        m_idle.notify_all();
        QMetaObject::invokeMethod(this, &FileWriter::deliver, Qt::QueuedConnection);
    }
}

void FileWriter::finish()
{
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return !m_waiting && !m_running; });
    }
    deliver();
}

void FileWriter::deliver()
{
    for (;;) {
        std::pair<quint64, FileWriteOutcome> next;
        {
            // Held only to take one outcome: m_done runs unlocked and may submit again.
            const std::lock_guard lock(m_mutex);
            if (m_finished.empty())
                return;
            next = std::move(m_finished.front());
            m_finished.pop_front();
        }
        // Outcomes already taken by finish() leave their queued delivery nothing to do.
        m_delivered = next.first;
        m_done(next.first, std::move(next.second));
    }
}

} // namespace tovalune
