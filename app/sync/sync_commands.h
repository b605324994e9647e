#pragma once

// 文件 → 从其他电脑合并…, Rime → 同步到同步文件夹 and 设置 → 保存后同步到同步文件夹: the
// phrase table kept alike on several computers through Rime's sync folder (any cloud
// drive, a network share, Syncthing). Another computer's copy is merged three ways against
// the copy last merged from it (the base, kept in the program's private folder); this
// computer's table is written to its own folder there. The message bar says when another
// computer's copy has changes not merged yet, and when a cloud drive left conflict copies
// beside the table.

#include "base/sync_base_store.h"
#include "rime/sync_folder.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace tovalune {

class AppSettings;
class CommandFeedback;
class PhraseDocument;
class StatusNotices;

class SyncCommands final : public QObject {
    Q_OBJECT
public:
    // Bases go below `baseFolder`; conflict copies are moved below `backupFolder`.
    SyncCommands(PhraseDocument* document, const AppSettings* settings, CommandFeedback* feedback,
                 StatusNotices* notices, QString baseFolder, QString backupFolder,
                 QObject* parent = nullptr);

    // Lists the other installations' copies, reviews the chosen one (the only one without
    // asking) and applies the ticked rows as one step; the base is kept only when the merge
    // is applied.
    void mergeFromOtherComputer();
    // The same for the computers the notice of news names: the review of the one computer
    // straight away, a choice among them when there are several.
    void mergeChangedComputer();
    // Merges one of the conflict copies beside the table (chosen when there are several).
    void mergeConflictCopy();
    // Writes the table's file to this installation's folder in the sync folder.
    void syncNow();
    // The notices: other computers' copies changed since their last merge, and conflict
    // copies. Looks at each file's size and time first and reads only what changed.
    void checkForChanges();

    static QString stateKeyChanges() { return QStringLiteral("sync_changes"); }
    static QString stateKeyConflictCopies() { return QStringLiteral("conflict_copies"); }
    static QString stateKeySharedId() { return QStringLiteral("shared_installation_id"); }

Q_SIGNALS:
    // After a merge: where the entries it brought (added, changed, conflicts taken from
    // there) stand in the table, for the list to select and show.
    void rowsBrought(const std::vector<qsizetype>& positions);

private:
    struct Located {
        rime::SyncSetup setup;
        QString table;
    };
    // The sync setup of the open table's Rime folder; nothing (said when `explain`) when
    // there is no table, no installation.yaml, or it cannot be read.
    std::optional<Located> locate(bool explain);
    void chooseAndMerge(const Located& located, const std::vector<rime::SyncedCopy>& copies);
    // Reviews the copy at `path` and applies it; `installationId` set: its base is used
    // and kept. True when the merge was applied.
    bool mergeCopy(const QString& source, const QString& path,
                   const std::optional<QString>& installationId);
    void sendTable();
    void onSaved(const QString& path);
    void offerToMoveCopy(const QString& path);
    void checkOtherComputers(const Located& located);
    void checkConflictCopies();
    // Another computer with this computer's id: said, and its copy in the shared folder
    // offered for merging.
    void checkSharedId(const Located& located);
    void mergeSharedIdCopy();

    PhraseDocument* m_document;
    const AppSettings* m_settings;
    CommandFeedback* m_feedback;
    StatusNotices* m_notices;
    SyncBaseStore m_bases;
    QString m_backupFolder;

    // What the last check found of each copy, so that an unchanged one is not read again.
    struct Seen {
        qint64 size = -1;
        QDateTime modified;
        quint64 tableGeneration = 0;
        qsizetype changes = 0;
    };
    std::map<QString, Seen> m_seen;
};

} // namespace tovalune
