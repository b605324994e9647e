#pragma once

// Copies of user files taken before the program replaces them, so that nothing a save
// removes is lost. One folder per file below a root folder, one copy per write, named
// by its local time to the millisecond; the newest copies are kept.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tovalune {

struct BackupEntry {
    QString path;
    // The local time the copy was taken, from its name.
    QDateTime time;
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

    // The copies of `path`, newest first.
    QList<BackupEntry> list(const QString& path) const;

private:
    void dropOldest(const QString& path) const;

    QString m_rootFolder;
    int m_keepCount;
};

} // namespace tovalune
