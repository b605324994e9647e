#pragma once

// The copies of a phrase file taken before each write that replaces it: where they go and
// how many are kept (backup_count, read at each write), the copy itself, and the list of
// a file's copies with how each differs from the table now, for 恢复备份….

#include "base/backup_store.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tovalune {

class AppSettings;
class PhraseLines;

// One row of the restore list: a backup and how it differs from the table now, by the
// entries (text and code) Rime reads.
struct BackupChoice {
    QDateTime time;
    qsizetype entries = 0;
    // Entries the backup holds that the table now lacks, and the other way round.
    qsizetype added = 0;
    qsizetype removed = 0;
};

class PhraseBackups {
public:
    // Copies go under `folder`; an empty folder takes none. Without settings the default
    // number of copies is kept.
    PhraseBackups(QString folder, const AppSettings* settings);

    bool isEnabled() const { return !m_folder.isEmpty(); }
    // The copies as many as backup_count says now, or `keepCount`.
    BackupStore store() const;
    BackupStore store(int keepCount) const;

    // A copy of the file at `path` before it is replaced. A failure is logged and does
    // not stop the write; the first one of this run is said in `failureNotice`.
    std::optional<QString> backUpBeforeWrite(const QString& path, QString& failureNotice);
    // The same for a copy taken elsewhere that failed with `error`: logged, and the notice
    // returned for the first failure of this run (empty for later ones).
    QString noteFailure(const QString& path, const QString& error);

    struct Listed {
        QList<BackupChoice> choices;
        // The copy of each choice.
        QStringList paths;
    };
    // The copies of `file`, newest first, each compared with `table`; a copy that cannot
    // be read is logged and left out.
    Listed list(const QString& file, const PhraseLines& table) const;

private:
    QString m_folder;
    const AppSettings* m_settings;
    bool m_failureShown = false;
};

} // namespace tovalune
