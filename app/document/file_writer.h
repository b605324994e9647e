#pragma once

// Writing the phrase file off the window's thread. One write runs at a time on a thread of
// its own; a write asked for while another runs waits, and a newer one takes the place of
// a waiting one (the newest table is what the file must hold). What each write did comes
// back on the thread that asked for it, in the order of the writes.
//
// The thread is given owned copies of everything it needs (the bytes, the paths, where the
// copies go) and touches nothing else: the table and the document stay on their thread.

#include "base/backup_store.h"
#include "base/file_fingerprint.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tovalune {

// One replacement of a file: a copy of what it holds first, its old bytes read where the
// undo history needs them, then the new bytes written atomically.
struct FileWrite {
    QString path;
    QByteArray bytes;
    // Where the copy of the old file goes; keeps none when its count is 0.
    BackupStore backups{QString(), 0};
    // The file whose bytes are read before the write replaces it; empty for none.
    QString capturePath;
};

struct FileWriteOutcome {
    // The copy that holds what the write replaced.
    std::optional<QString> backup;
    // Why no copy could be taken (the write went on); empty otherwise.
    QString backupError;
    // The old bytes, when they were asked for and could be read.
    std::optional<QByteArray> captured;
    QStringList removedLeftovers;
    // What the file holds after the write.
    FileFingerprint fingerprint;
    // Why the write failed, for the user; empty when it succeeded.
    QString failure;
};

// Does one write where it is called. Never throws: a failure is in the outcome.
FileWriteOutcome performFileWrite(const FileWrite& write);

class FileWriter : public QObject {
    Q_OBJECT
public:
    // Called on the asking thread with the number of the write that finished.
    using Done = std::function<void(quint64 number, FileWriteOutcome outcome)>;

    explicit FileWriter(Done done, QObject* parent = nullptr);
    // Finishes the running write and the one waiting, without delivering them.
    ~FileWriter() override;

    // Queues `write` and returns its number. A write still waiting is replaced by it; its
    // number is covered by this one's outcome. The old bytes asked for by the replaced
    // write are still read.
    quint64 submit(FileWrite write);
    // Whether a write was asked for and its outcome not delivered yet.
    bool isBusy() const { return m_delivered != m_submitted; }
    // Blocks until every write asked for has finished, then delivers their outcomes.
    void finish();

    // Runs on the writing thread before each write (tests hold a write with it).
    void setBeforeWrite(std::function<void()> hook);

private:
    void run();
    void deliver();

    Done m_done;
    quint64 m_submitted = 0;
    quint64 m_delivered = 0;

    // Shared with the writing thread, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<std::pair<quint64, FileWrite>> m_waiting;
    bool m_running = false;
    bool m_stopping = false;
    std::deque<std::pair<quint64, FileWriteOutcome>> m_finished;
    std::function<void()> m_beforeWrite;
    // A thread Qt starts itself: the write uses Qt's files and posts its outcome, which
    // threads Qt did not start (std::thread under mingw) do not survive on Windows.
    std::unique_ptr<QThread> m_thread;
};

} // namespace tovalune
