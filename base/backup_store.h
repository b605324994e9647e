#pragma once

// Copies of user files taken before the program replaces them, so that nothing a save
// removes is lost. One folder per file below a root folder, one copy per write, named
// by its local time to the millisecond; the newest copies are kept.

#include "base/atomic_file.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <span>

namespace tovalune {

struct BackupEntry {
    QString path;
    // The local time the copy was taken, from its name.
    QDateTime time;
};

// What replaceWithBackup did.
struct BackedUpWrite {
    AtomicWriteReport write;
    // The copy that holds what the file held before the write, as backupBeforeWrite says.
    std::optional<QString> backup;
    // Why no copy could be taken (in Chinese, the system's text after it); the file was
    // written all the same. Empty when a copy was taken or none was due.
    QString backupFailure;
};

class BackupStore {
public:
    static constexpr int kDefaultKeepCount = 50;

    // `keepCount` copies of each file are kept; 0 takes none (and leaves the old ones).
    BackupStore(QString rootFolder, int keepCount);

    // The folder that holds the copies of `path`: its file name and a short hash of its
    // absolute path, so that two files of one name in different folders stay apart.
    QString folderFor(const QString& path) const;

    // Copies the file at `path`, atomically, before the caller replaces it, and drops
    // the oldest copies beyond the kept number. Returns the copy that holds the file's
    // content: the new one, or the newest one when the file is identical to it. Returns
    // nothing when there is no regular file at `path` or backups are off. Throws Failure
    // when the copy cannot be made; `path` itself is never touched.
    std::optional<QString> backupBeforeWrite(const QString& path) const;

    // Replaces the content of `path` with `pieces` as writeFileAtomically does, keeping
    // what it held as a copy like backupBeforeWrite. Where the system allows, the copy is
    // the replaced file itself under a second name in the copies' folder, taken once the
    // new content is on disk and just before the rename, so no byte is copied: the old
    // content is never written to again once the rename has replaced its name. A file
    // that cannot be linked there (another volume, a file system without links, a file
    // with other names or of another user) is copied as backupBeforeWrite copies it. A
    // copy that cannot be taken does not stop the write: `backupFailure` says why.
    // Throws Failure when the write fails; the file then holds what it held, and a copy
    // linked for this write is removed again.
    BackedUpWrite replaceWithBackup(const QString& path, std::span<const QByteArrayView> pieces,
                                    NewFileAccess access = NewFileAccess::Default) const;

    // The copies of `path`, newest first.
    QList<BackupEntry> list(const QString& path) const;

private:
    void dropOldest(const QString& path) const;
    // The newest copy of `path` when it holds what the file at `target` holds.
    std::optional<QString> newestIfSame(const QString& path, const QString& target) const;
    // Makes the folder of the copies of `path` and returns a free name for a new copy.
    QString newCopyPath(const QString& path) const;

    QString m_rootFolder;
    int m_keepCount;
};

} // namespace tovalune
