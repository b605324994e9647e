/*
 * Merges phrase tables from other computers and from conflict copies into the open table, and
 * sends the saved table to the Rime sync folder. The merge commands each pick a copy and end in
 * mergeCopy, which has the rows reviewed, applies the ticked ones as one document change and, for
 * another installation, remembers the merged bytes as the base for next time. Saving may lead to
 * sendTable; reading a table leads to checkForChanges, which compares the copies and sets or
 * clears the notices whose buttons start the merges. m_seen caches those comparisons by
 * installation id and is valid for the open table only.
 */
#include "app/sync/sync_commands.h"

#include "app/dialogs/command_feedback.h"
#include "app/document/phrase_document.h"
#include "app/merge/sync_session.h"
#include "app/settings/app_settings.h"
#include "app/status/status_notices.h"
#include "base/app_logging.h"
#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "base/failure.h"
#include "base/source_file.h"
#include "phrases/conflict_copies.h"
#include "phrases/sync_merge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace tovalune {

namespace {

using paths::shown;

// Rows with status Present bring no change and are left out: one Added, one Modified and three
// Present rows count as 2.
qsizetype changesIn(const std::vector<SyncRow>& rows)
{
    return std::count_if(rows.begin(), rows.end(),
                         [](const SyncRow& row) { return row.status != SyncStatus::Present; });
}

// Counts the lines for which keptFields returns something in this cleanup mode, so the number can
// be lower than the file's line count.
qsizetype entriesIn(const PhraseLines& lines, CleanupMode mode)
{
    qsizetype entries = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (keptFields(lines[i], mode))
            ++entries;
    }
    return entries;
}

// An id names a folder of the sync folder; one that would lead out of it ("..", a
// separator) is never written to.
bool isPlainFolderName(const QString& id)
{
    // The colon is refused as well because on Windows it can introduce a drive, as in \"C:\". A
    // name such as \"home-pc\" passes; \"..\" and \"a/b\" do not.
    return !id.isEmpty() && id != u"." && id != u".." && !id.contains(u'/') &&
           !id.contains(u'\\') && !id.contains(u':');
}

} // namespace

SyncCommands::SyncCommands(PhraseDocument* document, const AppSettings* settings,
                           CommandFeedback* feedback, StatusNotices* notices, QString baseFolder,
                           QString backupFolder, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_settings(settings)
    , m_feedback(feedback)
    , m_notices(notices)
    , m_bases(std::move(baseFolder))
    , m_backupFolder(std::move(backupFolder))
{
    // The three merge buttons are registered here, before any check can set a state that names
    // them.
    m_notices->addStateAction(stateKeyChanges(),
                              {QStringLiteral("合并…"), QStringLiteral("sync_changes_merge_button"),
                               [this] { mergeChangedComputer(); }});
    m_notices->addStateAction(stateKeyConflictCopies(),
                              {QStringLiteral("合并…"),
                               QStringLiteral("conflict_copies_merge_button"),
                               [this] { mergeConflictCopy(); }});
    m_notices->addStateAction(stateKeySharedId(),
                              {QStringLiteral("合并…"), QStringLiteral("shared_id_merge_button"),
                               [this] { mergeSharedIdCopy(); }});
    connect(m_document, &PhraseDocument::saved, this,
            [this](const PhraseDocument::SaveReport& report) { onSaved(report.path); });
    connect(m_document, &PhraseDocument::tableRead, this, [this] {
        // The cached counts were made against the table open before this read. They go before the
        // check, which would otherwise be able to report them for the new one.
        m_seen.clear();
        checkForChanges();
    });
}

// Gives the sync setup together with the table's path, read afresh at each call so that an edited
// installation.yaml counts at once. With `explain` the reason for an empty result is shown to the
// user; without it a missing table, a missing setup and a read error all end silently, as
// background checks need.
std::optional<SyncCommands::Located> SyncCommands::locate(bool explain)
{
    const std::optional<QString>& table = m_document->path();
    if (!table) {
        if (explain)
            m_feedback->message(MessageKind::Warning,
                                QStringLiteral("还没有打开短语表：请先导入或打开 Rime 短语表。"));
        return std::nullopt;
    }
    // The table's own folder is taken as the Rime user folder, so a table opened from elsewhere
    // finds no setup unless an installation.yaml lies beside it.
    const QString userFolder = QFileInfo(*table).absolutePath();
    try {
        const std::optional<rime::SyncSetup> setup = rime::readSyncSetup(userFolder);
        if (!setup) {
            if (explain)
                m_feedback->message(
                    MessageKind::Warning,
                    QStringLiteral("%1 中没有可用的 installation.yaml（或其中没有 "
                                   "installation_id）：这里不像部署过的 Rime 用户文件夹。在 Rime "
                                   "中部署一次后再试。")
                        .arg(shown(userFolder)));
            return std::nullopt;
        }
        return Located{*setup, *table};
    } catch (const std::exception& failure) {
        if (explain)
            m_feedback->failure(
                QStringLiteral("无法读取 %1：%2")
                    .arg(shown(rime::installationFile(userFolder)), describeFailure(failure)));
        return std::nullopt;
    }
}

void SyncCommands::mergeFromOtherComputer()
{
    const std::optional<Located> located = locate(true);
    if (!located)
        return;
    const QString fileName = QFileInfo(located->table).fileName();
    // The other computers' copies are looked up by the open table's file name, so a table kept
    // under a different name there is not offered.
    chooseAndMerge(*located, rime::otherInstallationsCopies(located->setup, fileName));
}

void SyncCommands::mergeChangedComputer()
{
    const std::optional<Located> located = locate(true);
    if (!located)
        return;
    // The computers the notice names; when the news is gone by now, all of them.
    const QString fileName = QFileInfo(located->table).fileName();
    std::vector<rime::SyncedCopy> copies = rime::otherInstallationsCopies(located->setup, fileName);
    std::vector<rime::SyncedCopy> changed;
    for (const rime::SyncedCopy& copy : copies) {
        // Looked up with find because operator[] would add an empty entry for a computer that has
        // not been compared yet. Such a computer counts as unchanged here.
        const auto seen = m_seen.find(copy.installationId);
        if (seen != m_seen.end() && seen->second.changes > 0)
            changed.push_back(copy);
    }
    chooseAndMerge(*located, changed.empty() ? std::move(copies) : std::move(changed));
}

// Takes the copies the caller selected: none gives an explanation, one goes straight to mergeCopy,
// and several are listed for a choice.
void SyncCommands::chooseAndMerge(const Located& located,
                                  const std::vector<rime::SyncedCopy>& copies)
{
    const QString fileName = QFileInfo(located.table).fileName();
    if (copies.empty()) {
        // An empty list has two causes with different remedies: the sync folder is there but holds
        // no such table from another computer, or the folder itself is missing.
        const bool folderExists = QFileInfo(located.setup.syncFolder).isDir();
        m_feedback->message(
            MessageKind::Information,
            folderExists
                ? QStringLiteral("同步文件夹 %1 中还没有其他电脑的 %2。在另一台电脑上用 Rime 的"
                                 "「同步用户数据」或本程序的「同步到同步文件夹」后再试。")
                      .arg(shown(located.setup.syncFolder), fileName)
                : QStringLiteral("同步文件夹 %1 不存在（installation.yaml 的 sync_dir）。")
                      .arg(shown(located.setup.syncFolder)));
        return;
    }
    // One other computer: nothing to choose.
    if (copies.size() == 1) {
        mergeCopy(copies.front().installationId, copies.front().path,
                  copies.front().installationId);
        return;
    }
    QStringList items;
    const QLocale locale = QLocale::system();
    const CleanupMode mode = m_document->cleanupMode();
    for (const rime::SyncedCopy& copy : copies) {
        const QFileInfo info(copy.path);
        QString entries;
        // A copy that cannot be read stays in the list with the reason in place of its count.
        // Leaving it out would shift the items against `copies`, and the chosen index would then
        // name the wrong computer.
        try {
            std::optional<QByteArray> bytes = readSourceFile(copy.path);
            entries = QStringLiteral("%1 条").arg(entriesIn(readCopyTable(*bytes), mode));
        } catch (const std::exception& failure) {
            entries = QStringLiteral("无法读取：%1").arg(describeFailure(failure));
        }
        items.append(
            QStringLiteral("%1　%2　%3")
                .arg(copy.installationId,
                     locale.toString(info.lastModified(), QStringLiteral("yyyy-MM-dd HH:mm")),
                     entries));
    }
    const int chosen = m_feedback->dialogs().chooseItem(
        m_feedback->dialogParent(), QStringLiteral("从其他电脑合并"),
        QStringLiteral("同步文件夹 %1 中其他电脑的短语表（电脑、修改时间、条目数）：")
            .arg(shown(located.setup.syncFolder)),
        items);
    // A negative index means that nothing was chosen; the upper bound protects the access to
    // `copies` below.
    if (chosen < 0 || chosen >= static_cast<int>(copies.size()))
        return;
    const rime::SyncedCopy& copy = copies[static_cast<std::size_t>(chosen)];
    mergeCopy(copy.installationId, copy.path, copy.installationId);
}

// Returns true once the reviewed rows are in the table, and false when the review or the change is
// declined or something throws. The table must have a path: callers make sure of it through locate
// or a test of their own. `installationId` is given for another computer's copy alone and decides
// whether a base is read and later stored.
bool SyncCommands::mergeCopy(const QString& source, const QString& path,
                             const std::optional<QString>& installationId)
{
    const QString table = *m_document->path();
    try {
        // The base is the copy as it was last merged from that computer. It is what tells a phrase
        // deleted there from one that was added here; without it the missing phrase gives no
        // ground for a deletion.
        std::optional<QByteArray> base;
        if (installationId)
            base = m_bases.base(table, *installationId);
        SyncSession session(source, path, std::move(base), m_document->lines(),
                            m_document->cleanupMode());
        if (!m_feedback->dialogs().reviewSyncMerge(m_feedback->dialogParent(), session))
            return false;
        // Both references point into the session, which lives until the end of this block, so the
        // lambda below may use them.
        const std::vector<SyncRow>& rows = session.rows();
        const std::vector<bool>& ticks = session.ticks();
        // These numbers are for the report and cover ticked rows. With two Added rows, one of them
        // ticked, and one ticked Conflict, it names 1 added and 1 conflict.
        qsizetype added = 0, deleted = 0, modified = 0, conflicts = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!ticks[i])
                continue;
            switch (rows[i].status) {
            case SyncStatus::Added:
                ++added;
                break;
            case SyncStatus::Deleted:
                ++deleted;
                break;
            case SyncStatus::Modified:
                ++modified;
                break;
            case SyncStatus::Conflict:
                ++conflicts;
                break;
            case SyncStatus::Present:
                break;
            }
        }
        const QString name = QStringLiteral("从 %1 合并").arg(source);
        // The table must still be what was read or written last, or the user decides.
        const bool changed = m_document->change(
            name,
            [&](PhraseDocument::Edit& edit) {
                // Applies all ticked rows to the edit's own lines in a single replacement, so the
                // merge is one named change of the document rather than one for each row.
                edit.replaceAll(applySyncRows(edit.lines(), rows, ticks), std::nullopt);
            },
            PhraseDocument::SaveWhen::Now);
        if (!changed)
            return false;
        // Collects the other side's text of the ticked rows to find where it now stands in the
        // changed table. Rows with an empty `theirs` have no line to look for, so a merge made up
        // of those alone emits no rowsBrought.
        std::vector<std::string> brought;
        for (std::size_t i = 0; i < rows.size() && i < ticks.size(); ++i) {
            if (ticks[i] && rows[i].status != SyncStatus::Present && !rows[i].theirs.empty())
                brought.push_back(rows[i].theirs + '\n');
        }
        if (const std::vector<qsizetype> positions = positionsOfLines(m_document->lines(), brought);
            !positions.empty())
            Q_EMIT rowsBrought(positions);
        if (installationId) {
            // Stored after the change has gone through, so a declined review keeps the old base
            // and the same differences are offered again. Once stored, rows left unticked are no
            // longer news either: checkOtherComputers skips a copy whose bytes equal its base.
            m_bases.remember(table, *installationId, session.copyBytes());
            // The cache entry is keyed by the copy's size and time and the table's generation, not
            // by the base. It has to be erased here for the next check to compare with the base
            // just stored.
            m_seen.erase(*installationId);
        }
        const QString report =
            QStringLiteral("%1：新增 %2 条，删除 %3 条，修改 %4 条，冲突取那边 %5 条")
                .arg(name, QString::number(added), QString::number(deleted),
                     QString::number(modified), QString::number(conflicts));
        m_feedback->notice(report);
        logging::info(QStringLiteral("%1（%2）").arg(report, shown(path)));
        checkForChanges();
        return true;
    } catch (const std::exception& failure) {
        m_feedback->failure(
            QStringLiteral("从 %1 合并时出错：%2").arg(source, describeFailure(failure)));
        return false;
    }
}

void SyncCommands::mergeConflictCopy()
{
    if (!m_document->path())
        return;
    // The folder is searched again, since copies may have come or gone after the notice was set.
    // If none is left, the notice is simply cleared.
    const QStringList copies = conflictCopiesBeside(*m_document->path());
    if (copies.isEmpty()) {
        m_notices->clearState(stateKeyConflictCopies());
        return;
    }
    // Index 0 stands for the only copy when there is just one; the dialog replaces it when there
    // are more.
    int chosen = 0;
    if (copies.size() > 1) {
        QStringList names;
        for (const QString& copy : copies)
            names.append(QFileInfo(copy).fileName());
        chosen = m_feedback->dialogs().chooseItem(m_feedback->dialogParent(),
                                                  QStringLiteral("合并冲突副本"),
                                                  QStringLiteral("选择要合并的副本："), names);
        if (chosen < 0 || chosen >= copies.size())
            return;
    }
    const QString copy = copies[chosen];
    // A copy has no base: what it holds beyond the table is added, nothing is deleted.
    if (mergeCopy(QFileInfo(copy).fileName(), copy, std::nullopt))
        offerToMoveCopy(copy);
}

// Called after a successful merge, when the copy's phrases have been through review. Without a
// backup folder nothing is offered and the copy stays where it is.
void SyncCommands::offerToMoveCopy(const QString& path)
{
    if (m_backupFolder.isEmpty())
        return;
    const QString folder = QDir(m_backupFolder).filePath(QStringLiteral("冲突副本"));
    const QString name = QFileInfo(path).fileName();
    if (!m_feedback->dialogs().confirmChange(
            m_feedback->dialogParent(), QStringLiteral("冲突副本"),
            QStringLiteral("已合并 %1。要把它移到备份文件夹吗？它不会被删除。").arg(name),
            QStringLiteral("从：%1\n到：%2").arg(shown(path), shown(folder)))) {
        // The copy still lies beside the table, so the notice about it is brought up to date
        // rather than cleared.
        checkConflictCopies();
        return;
    }
    try {
        if (!QDir().mkpath(folder))
            throw Failure(QStringLiteral("无法创建文件夹 %1").arg(shown(folder)));
        QString target = QDir(folder).filePath(name);
        // Looks for a free name so that an earlier backup is not replaced: when \"a.txt\" is
        // taken, \"a.txt (2)\" is tried, then \"a.txt (3)\". The link test is needed because
        // exists() follows links and is false for one whose target is gone.
        for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
            target = QDir(folder).filePath(QStringLiteral("%1 (%2)").arg(name).arg(n));
        if (!QFile::rename(path, target)) {
            // Another drive: the copy is written there first, and only then taken from here.
            writeFileAtomically(target, readWholeFile(path));
            // If the original cannot be removed, both files remain. The message names the new one,
            // so the user knows that the content is already in the backup folder.
            if (!QFile::remove(path))
                throw Failure(QStringLiteral("已复制到 %1，但无法从原处移走").arg(shown(target)));
        }
        m_feedback->notice(QStringLiteral("已把 %1 移到 %2").arg(name, shown(target)));
        logging::info(
            QStringLiteral("冲突副本已移到备份文件夹：%1 → %2").arg(shown(path), shown(target)));
    } catch (const std::exception& failure) {
        m_feedback->failure(
            QStringLiteral("无法移动 %1：%2").arg(shown(path), describeFailure(failure)));
    }
    // Runs after success and failure alike, so the notice lists what is beside the table now.
    checkConflictCopies();
}

void SyncCommands::syncNow()
{
    // Called for its explanation alone: sendTable locates the table again without one and would
    // return silently where the user expects an answer.
    if (!locate(true))
        return;
    try {
        sendTable();
    } catch (const std::exception& failure) {
        m_feedback->failure(
            QStringLiteral("同步到同步文件夹时出错：%1").arg(describeFailure(failure)));
    }
}

// Runs after a save when the setting asks for it. A save to a path other than the open table's is
// ignored, so a copy written elsewhere is not sent. Problems become a state that stays until read
// instead of a dialog, because the user asked for a save and not for a sync.
void SyncCommands::onSaved(const QString& path)
{
    if (!m_settings || !m_settings->syncAfterSave() || path != m_document->path())
        return;
    // Tested here because sendTable returns without a word when there is no setup, and the skipped
    // sync would go unnoticed.
    if (!locate(false)) {
        m_notices->setUntilRead(
            QStringLiteral("sync_failure"),
            QStringLiteral("保存后同步：%1 旁没有可用的 installation.yaml，没有同步。")
                .arg(shown(path)));
        return;
    }
    try {
        sendTable();
        // A sync that worked makes an earlier failure notice outdated, even if the user has not
        // dismissed it.
        m_notices->clearState(QStringLiteral("sync_failure"));
    } catch (const std::exception& failure) {
        m_notices->setUntilRead(QStringLiteral("sync_failure"),
                                QStringLiteral("保存后同步失败：%1").arg(describeFailure(failure)));
    }
}

// Copies the saved file, not the lines in memory, to this installation's folder. The tests on the
// id, the sync folder and the folder's owner all come before the first write, so a refusal leaves
// the sync folder as it was. Refusals are thrown as Failure, and syncNow and onSaved each show
// them in their own way.
void SyncCommands::sendTable()
{
    const std::optional<Located> located = locate(false);
    if (!located)
        return;
    const rime::SyncSetup& setup = located->setup;
    if (!isPlainFolderName(setup.installationId))
        throw Failure(
            QStringLiteral("installation_id「%1」不能用作文件夹名").arg(setup.installationId));
    // A missing sync folder is accepted if its parent exists: with \"/cloud\" present,
    // \"/cloud/sync\" is created below, but with \"/cloud\" missing as well the sync stops.
    const QString syncFolder = setup.syncFolder;
    // A cloud drive that is not there (not mounted, another letter) is never made here.
    if (!QFileInfo(syncFolder).isDir() && !QFileInfo(QFileInfo(syncFolder).absolutePath()).isDir())
        throw Failure(QStringLiteral("同步文件夹 %1 不存在（installation.yaml 的 sync_dir）")
                          .arg(shown(syncFolder)));
    // The copy there is the other computer's: overwriting it would drop its phrases from
    // the sync folder before anyone merged them.
    if (rime::ownFolderUsedByAnother(QFileInfo(located->table).absolutePath(), setup))
        throw Failure(
            QStringLiteral("另一台电脑也使用 installation_id「%1」，它的短语表在 %2 中；"
                           "为免覆盖，没有写入")
                .arg(setup.installationId, shown(QDir(syncFolder).filePath(setup.installationId))));
    const QString ownFolder = QDir(syncFolder).filePath(setup.installationId);
    // mkpath creates the sync folder too if that was still missing, and succeeds when the folder
    // is already there.
    if (!QDir().mkpath(ownFolder))
        throw Failure(QStringLiteral("无法创建文件夹 %1").arg(shown(ownFolder)));
    const QString target = rime::ownCopyPath(setup, QFileInfo(located->table).fileName());
    // The same bytes as the saved file, as Rime's own sync copies them.
    writeFileAtomically(target, readWholeFile(located->table));
    m_feedback->notice(QStringLiteral("已同步到 %1").arg(shown(target)));
    logging::info(QStringLiteral("已同步到同步文件夹：%1").arg(shown(target)));
    checkSharedId(*located);
}

// Refreshes all three notices without dialogs. Without a sync setup the two that depend on it are
// cleared; conflict copies need just the table's folder, so they are looked for in either case.
void SyncCommands::checkForChanges()
{
    if (const std::optional<Located> located = locate(false)) {
        checkOtherComputers(*located);
        checkSharedId(*located);
    } else {
        m_notices->clearState(stateKeyChanges());
        m_notices->clearState(stateKeySharedId());
    }
    checkConflictCopies();
}

void SyncCommands::checkSharedId(const Located& located)
{
    // Asks the same question as sendTable does before writing, so the notice stands for as long as
    // sending is refused, and goes once the id is no longer shared.
    if (!rime::ownFolderUsedByAnother(QFileInfo(located.table).absolutePath(), located.setup)) {
        m_notices->clearState(stateKeySharedId());
        return;
    }
    const QString id = located.setup.installationId;
    m_notices->setState(
        stateKeySharedId(),
        QStringLiteral("另一台电脑也使用 installation_id「%1」：两台电脑在同步文件夹中共用 %2，"
                       "会互相覆盖短语表。请在其中一台的 installation.yaml 中改用别的名字；"
                       "若只是这台电脑重装了 Rime，在 Rime 中「同步用户数据」一次即可。"
                       "那边的短语可以先合并进来。")
            .arg(id, shown(QDir(located.setup.syncFolder).filePath(id))),
        {QStringLiteral("shared_id_merge_button")});
}

void SyncCommands::mergeSharedIdCopy()
{
    const std::optional<Located> located = locate(true);
    if (!located)
        return;
    // With a shared id the other computer's table lies at this computer's own copy path.
    // otherInstallationsCopies is not asked here; the path is built directly.
    const QString copy = rime::ownCopyPath(located->setup, QFileInfo(located->table).fileName());
    if (!QFileInfo(copy).isFile()) {
        m_notices->clearState(stateKeySharedId());
        return;
    }
    // No base: that computer's last merge here is unknown, so nothing is deleted.
    mergeCopy(QStringLiteral("同名的另一台电脑"), copy, std::nullopt);
}

// Compares the copies of other computers with the open table and puts those with changes into one
// notice. The comparison is costly, so its count is kept in m_seen and reused while neither the
// copy nor the table has changed.
void SyncCommands::checkOtherComputers(const Located& located)
{
    const QString fileName = QFileInfo(located.table).fileName();
    QStringList said;
    for (const rime::SyncedCopy& copy : rime::otherInstallationsCopies(located.setup, fileName)) {
        const QFileInfo info(copy.path);
        // A reference into the map: the assignments below update the cached entry itself. A
        // computer met for the first time gets a fresh entry here.
        Seen& seen = m_seen[copy.installationId];
        const quint64 generation = m_document->lines().generation();
        // Size and modification time stand for the copy's content, and the generation for the
        // table's. A difference in one of the three is enough for a new comparison, since editing
        // the table alters the count as much as a new copy does.
        if (seen.size != info.size() || seen.modified != info.lastModified() ||
            seen.tableGeneration != generation) {
            // Stored with a count of 0 before the copy is read. If reading throws, the entry stays
            // that way, so the same unreadable file is not tried and logged again until it or the
            // table changes.
            seen = {info.size(), info.lastModified(), generation, 0};
            try {
                const std::optional<QByteArray> base =
                    m_bases.base(located.table, copy.installationId);
                const std::optional<QByteArray> bytes = readSourceFile(copy.path);
                // What was merged last is no news.
                if (bytes && bytes != base) {
                    // Stays empty when nothing was merged from this computer before, and the
                    // comparison then runs without a base.
                    std::optional<PhraseLines> before;
                    if (base)
                        before = readCopyTable(*base);
                    seen.changes =
                        changesIn(compareForSync(before, readCopyTable(*bytes), m_document->lines(),
                                                 m_document->cleanupMode()));
                }
            } catch (const std::exception& failure) {
                // Said when the user merges it; the notice is for news.
                logging::error(QStringLiteral("无法读取 %1：%2")
                                   .arg(shown(copy.path), describeFailure(failure)));
            }
        }
        // Outside the comparison above, so a cached count is reported again. Otherwise a second
        // check with nothing changed would clear a notice that still holds.
        if (seen.changes > 0)
            said.append(QStringLiteral("%1 的短语表有 %2 处新的变化")
                            .arg(copy.installationId, QString::number(seen.changes)));
    }
    // One state covers all computers, its parts joined into one text, so it is cleared when the
    // last of them has no news.
    if (said.isEmpty())
        m_notices->clearState(stateKeyChanges());
    else
        m_notices->setState(stateKeyChanges(), said.join(QStringLiteral("；")),
                            {QStringLiteral("sync_changes_merge_button")});
}

void SyncCommands::checkConflictCopies()
{
    if (!m_document->path()) {
        m_notices->clearState(stateKeyConflictCopies());
        return;
    }
    // Sets the notice from the files found now, so a copy that was moved away drops out of it, and
    // the last one to go clears it.
    const QStringList copies = conflictCopiesBeside(*m_document->path());
    if (copies.isEmpty()) {
        m_notices->clearState(stateKeyConflictCopies());
        return;
    }
    QStringList names;
    for (const QString& copy : copies)
        names.append(QFileInfo(copy).fileName());
    m_notices->setState(
        stateKeyConflictCopies(),
        QStringLiteral("短语表旁有云盘留下的冲突副本：%1。Rime 不读它们，其中的短语可以合并进来。")
            .arg(names.join(QStringLiteral("、"))),
        {QStringLiteral("conflict_copies_merge_button")});
}

} // namespace tovalune
