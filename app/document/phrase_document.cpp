#include "app/document/phrase_document.h"

#include "app/document/table_change_command.h"
#include "app/settings/app_settings.h"
#include "base/app_logging.h"
#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "base/failure.h"
#include "phrases/clean_table.h"
#include "phrases/phrase_file.h"
#include "phrases/table_cleanup.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QScopeGuard>
#include <QUndoStack>

#include <algorithm>
#include <deque>
#include <span>
#include <utility>

namespace tovalune {

namespace {

// A step keeps what its change touched; whole-table steps keep two tables. The history
// holds this many steps, and drops its oldest ones when their memory passes the budget.
constexpr int kMostSteps = 100;
constexpr qsizetype kHistoryBudgetBytes = qsizetype(256) * 1024 * 1024;
// A step of more single-line edits than this (a merge adding its entries one by one)
// keeps the table before it instead.
constexpr std::size_t kMostJournalEdits = 64;

} // namespace

struct PhraseDocument::Journal {
    // The table before the step: its generation and size, and the single-line edits made
    // to it since; or, once it is kept, the table itself.
    quint64 generation = 0;
    qsizetype size = 0;
    std::vector<LineEdit> edits;
    std::optional<PhraseLines> table;
};

const PhraseLines& PhraseDocument::Edit::lines() const
{
    return m_document.m_lines;
}

void PhraseDocument::Edit::append(std::string_view line)
{
    m_document.beforeLineChange(
        [this](CleanTable& clean) { return clean.beforeAppend(m_document.m_lines); });
    m_document.logLineEdit(m_document.m_lines.size(), std::nullopt, line);
    m_document.m_lines.append(line);
    m_document.afterLineChange();
    ++m_appended;
}

void PhraseDocument::Edit::announceAppended()
{
    if (m_appended == 0)
        return;
    const qsizetype count = std::exchange(m_appended, 0);
    Q_EMIT m_document.rowsInserted(m_document.m_lines.size() - count, count);
}

void PhraseDocument::Edit::replace(qsizetype row, std::string_view line)
{
    announceAppended();
    m_document.beforeLineChange(
        [&](CleanTable& clean) { return clean.beforeReplace(m_document.m_lines, row); });
    m_document.logLineEdit(row, m_document.m_lines[row], line);
    m_document.m_lines.replace(row, line);
    m_document.afterLineChange();
    Q_EMIT m_document.rowChanged(row);
}

void PhraseDocument::Edit::removeAt(qsizetype row)
{
    announceAppended();
    m_document.beforeLineChange(
        [&](CleanTable& clean) { return clean.beforeRemove(m_document.m_lines, row); });
    m_document.logLineEdit(row, m_document.m_lines[row], std::nullopt);
    m_document.m_lines.removeAt(row);
    m_document.afterLineChange();
    std::optional<qsizetype>& editIndex = m_document.m_editIndex;
    if (editIndex) {
        if (*editIndex == row)
            editIndex.reset();
        else if (*editIndex > row)
            --*editIndex;
    }
    Q_EMIT m_document.rowRemoved(row);
}

void PhraseDocument::Edit::rebuild(const Rebuild& rebuild)
{
    announceAppended();
    m_document.rebuild(rebuild);
}

void PhraseDocument::Edit::replaceAll(PhraseLines lines, std::optional<qsizetype> editIndex)
{
    m_appended = 0;
    m_document.beforeWholeTableChange();
    m_document.m_lines = std::move(lines);
    m_document.m_editIndex = editIndex;
    Q_EMIT m_document.reset();
}

PhraseDocument::PhraseDocument(QString backupFolder, const AppSettings* settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_backups(std::move(backupFolder), settings)
    , m_header(fixedHeaderLines())
    , m_watcher(new QFileSystemWatcher(this))
    , m_undoStack(new QUndoStack(this))
    , m_writer(std::make_unique<FileWriter>([this](quint64 number, FileWriteOutcome outcome) {
        onWriteDone(number, std::move(outcome));
    }))
{
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this,
            &PhraseDocument::onWatchedPathChanged);
    // Editors and sync tools that save by renaming a new file over the old one end the
    // watch on the file; the folder's change brings it back.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &PhraseDocument::onWatchedPathChanged);
    m_undoStack->setUndoLimit(kMostSteps);
}

PhraseDocument::~PhraseDocument() = default;

CleanupMode PhraseDocument::cleanupMode() const
{
    return m_settings && m_settings->keepAllEntries() ? CleanupMode::KeepAllEntries
                                                      : CleanupMode::OnePerCode;
}

void PhraseDocument::setEditIndex(std::optional<qsizetype> row)
{
    m_editIndex = row;
    Q_EMIT editIndexChanged();
}

void PhraseDocument::open(const QString& path)
{
    read(path);
    Q_EMIT tableRead(path, ReadCause::Opened);
}

void PhraseDocument::reload()
{
    if (!m_path)
        return;
    const QString path = *m_path;
    try {
        read(path);
    } catch (const std::exception& failure) {
        Q_EMIT failed(QStringLiteral("导入文件时出错：%1").arg(describeFailure(failure)));
        return;
    }
    logging::info(QStringLiteral("重新载入文件：%1，共 %2 条短语")
                      .arg(paths::shown(path), QString::number(m_lines.size())));
    Q_EMIT tableRead(path, ReadCause::Reloaded);
}

void PhraseDocument::read(const QString& path)
{
    // What a save is still writing is what the file must hold first.
    finishWrites();
    // Taken before reading: a change between the two then shows at the next check.
    FileFingerprint fingerprint = FileFingerprint::stat(path);
    QByteArray bytes = readWholeFile(path);
    fingerprint.setContent(bytes);
    ReadingReport report;
    PhraseLines lines = parsePhraseFile(std::move(bytes), report);
    // The history belonged to the table just replaced.
    clearHistory();
    const bool isRendering = report.isRendering;
    m_readingReport = std::move(report);
    adopt(path, std::move(lines), fingerprint, isRendering);
}

void PhraseDocument::adopt(const QString& path, PhraseLines lines,
                           const FileFingerprint& fingerprint, bool isRendering)
{
    m_header = fixedHeaderLines();
    beforeWholeTableChange();
    m_lines = std::move(lines);
    // The entry being edited belonged to the table just replaced.
    m_editIndex.reset();
    Q_EMIT editIndexChanged();
    m_path = path;
    m_cleanupBaseline.reset();
    // A file this program did not write is read again just before the first write that
    // replaces it, for an undo to give back.
    fileHolds(isRendering ? nullptr : FileImage::ofFile(path));
    rememberDiskState(path, fingerprint);
    Q_EMIT reset();
}

void PhraseDocument::rebuild(const Rebuild& rebuild)
{
    beforeWholeTableChange();
    const std::vector<qsizetype> kept = rebuild(m_lines);
    if (m_editIndex) {
        const qsizetype moved = positionAfterRebuild(*m_editIndex, kept);
        if (moved < 0)
            m_editIndex.reset();
        else
            m_editIndex = moved;
    }
    Q_EMIT reset();
}

void PhraseDocument::beginCleanup(const QString& during)
{
    m_cleanupBaseline = CleanupBaseline{m_lines, during, std::nullopt};
}

void PhraseDocument::dropCleanupBaseline()
{
    m_cleanupBaseline.reset();
}

PhraseDocument::SaveReport PhraseDocument::writeTable(const QString& path, bool inBackground)
{
    // Outside a command, a clean-up that changes the table is a step of its own.
    std::optional<Journal> journal;
    std::shared_ptr<const FileImage> fileBefore;
    if (m_changeDepth == 0) {
        openJournal(journal.emplace());
        fileBefore = fileImageFor(m_lines);
    }
    bool wrote = false;
    const auto recordCleanup = qScopeGuard([&] {
        if (!journal)
            return;
        if (!wrote && m_lines.generation() != journal->generation)
            fileHolds(fileBefore ? fileBefore : FileImage::ofTable(tableBefore(*journal)));
        closeJournal(*journal);
        record(QStringLiteral("保存"), stepOf(*journal, wrote), wrote, fileBefore, nullptr);
    });
    if (inBackground) {
        FileWrite write;
        write.path = path;
        write.bytes = cleanUpForWrite(cleanupMode());
        write.backups = m_backups.store();
        if (m_fileImage && !m_fileImage->isKnown()) {
            if (!m_captureInto)
                m_captureInto = m_fileImage;
            write.capturePath = m_captureInto->pendingPath;
        }
        const bool wasWriting = isWriting();
        const quint64 number = m_writer->submit(std::move(write));
        // From here the file is taken to hold the table; a failure of the write says
        // otherwise when it comes back.
        wrote = true;
        fileHolds(nullptr);
        m_path = path;
        SaveReport report;
        report.path = path;
        report.cleanup = std::move(m_cleanupBaseline);
        m_cleanupBaseline.reset();
        // The report is made when the write is done, when later commands may have changed
        // the table: it compares with the table this save wrote.
        if (report.cleanup && !report.cleanup->after)
            report.cleanup->after = m_lines;
        m_pendingSaves.push_back({number, report, m_lines.size()});
        if (!wasWriting)
            Q_EMIT writingChanged(true);
        return report;
    }
    Written written = replaceFile(path, cleanUpForWrite(cleanupMode()));
    wrote = true;
    fileHolds(nullptr);
    m_path = path;
    rememberDiskState(path, written.fingerprint);
    SaveReport report;
    report.path = path;
    report.backup = std::move(written.backup);
    report.backupFailure = std::move(written.backupFailure);
    report.removedLeftovers = std::move(written.removedLeftovers);
    report.cleanup = std::move(m_cleanupBaseline);
    m_cleanupBaseline.reset();
    return report;
}

QByteArray PhraseDocument::cleanUpForWrite(CleanupMode mode)
{
    CleanTable* clean = knownClean();
    if (clean && clean->mode() == mode) {
        // The clean-up's two edits are logged after it made them.
        for (Journal* journal : m_journals) {
            if (!journal->table && journal->edits.size() + 2 > kMostJournalEdits)
                tableBefore(*journal);
        }
        if (const std::optional<OneLineCleanup> cleanup = clean->cleanUp(m_lines)) {
            // The report of what it removed compares the lines it touched alone: the rest
            // of the table is the same before and after.
            PhraseLines touched;
            PhraseLines kept;
            if (cleanup->dropped) {
                if (cleanup->replaced) {
                    logLineEdit(*cleanup->replaced, cleanup->replacedLine, cleanup->droppedLine);
                    touched.append(cleanup->replacedLine);
                    kept.append(cleanup->droppedLine);
                }
                logLineEdit(*cleanup->dropped, cleanup->droppedLine, std::nullopt);
                touched.append(cleanup->droppedLine);
            }
            if (!m_cleanupBaseline && cleanup->dropped && !cleanup->replaced) {
                // A line that was no entry: the report lists it where it stood, among
                // the lines of the whole table.
                PhraseLines before = m_lines;
                before.replaceRange(*cleanup->dropped, 0, touched);
                m_cleanupBaseline =
                    CleanupBaseline{std::move(before), QStringLiteral("保存时"), std::nullopt};
            } else if (!m_cleanupBaseline) {
                m_cleanupBaseline =
                    CleanupBaseline{std::move(touched), QStringLiteral("保存时"), std::move(kept)};
            }
            if (m_editIndex) {
                const qsizetype moved = cleanup->positionAfter(*m_editIndex);
                if (moved < 0)
                    m_editIndex.reset();
                else
                    m_editIndex = moved;
            }
            m_cleanGeneration = m_lines.generation();
            // Announced as the line removed, then the line whose place it took: the views
            // follow the one or two lines instead of the whole table.
            if (cleanup->dropped)
                Q_EMIT rowRemoved(*cleanup->dropped);
            if (cleanup->replaced) {
                const qsizetype row = *cleanup->replaced;
                Q_EMIT rowChanged(cleanup->dropped && *cleanup->dropped < row ? row - 1 : row);
            }
            return clean->rendering() ? *clean->rendering() : renderPhraseFile(m_header, m_lines);
        }
        // The index had no room left; the lines are as they were.
    }
    m_cleanTable.reset();
    if (!m_cleanupBaseline)
        beginCleanup(QStringLiteral("保存时"));
    rebuild([mode](PhraseLines& lines) { return cleanUpForSave(lines, mode); });
    QByteArray bytes = renderPhraseFile(m_header, m_lines);
    m_cleanTable = std::make_unique<CleanTable>(m_lines, mode, bytes);
    m_cleanGeneration = m_lines.generation();
    return bytes;
}

CleanTable* PhraseDocument::knownClean()
{
    if (m_cleanTable && m_cleanGeneration != m_lines.generation())
        m_cleanTable.reset();
    return m_cleanTable.get();
}

void PhraseDocument::beforeLineChange(const std::function<bool(CleanTable&)>& follow)
{
    if (CleanTable* clean = knownClean(); clean && !follow(*clean))
        m_cleanTable.reset();
}

void PhraseDocument::afterLineChange()
{
    if (!m_cleanTable)
        return;
    m_cleanGeneration = m_lines.generation();
    // A changed line the clean-up would keep where it stands leaves the table clean: taken
    // in now, the next single-line change before a save is followed as well (an undo of a
    // deletion, then another change).
    if (m_cleanTable->mode() == cleanupMode() && m_cleanTable->keepsEveryLine(m_lines)) {
        if (!m_cleanTable->cleanUp(m_lines))
            m_cleanTable.reset();
    }
}

PhraseDocument::SaveReport PhraseDocument::saveAs(const QString& path)
{
    finishWrites();
    SaveReport report;
    try {
        report = writeTable(path);
    } catch (...) {
        // Whatever happens, the table this save cleaned up is reported now or never.
        dropCleanupBaseline();
        throw;
    }
    Q_EMIT saved(report);
    if (!report.backupFailure.isEmpty())
        Q_EMIT backupFailed(report.backupFailure);
    Q_EMIT fileWritten(path);
    return report;
}

void PhraseDocument::save()
{
    if (!m_path) {
        Q_EMIT saveAsNeeded();
        return;
    }
    if (!checkUnchanged()) {
        dropCleanupBaseline();
        return;
    }
    const QString path = *m_path;
    if (m_writesInBackground) {
        // Announced when the write is done (onWriteDone).
        try {
            writeTable(path, true);
        } catch (const std::exception& failure) {
            dropCleanupBaseline();
            Q_EMIT saveFailed(describeFailure(failure));
        }
        return;
    }
    SaveReport report;
    try {
        report = writeTable(path);
    } catch (const std::exception& failure) {
        dropCleanupBaseline();
        Q_EMIT saveFailed(describeFailure(failure));
        return;
    }
    Q_EMIT saved(report);
    // The table before the clean-up was for the report of what it removed.
    report.cleanup.reset();
    logging::info(QStringLiteral("保存文件：%1，共 %2 条短语")
                      .arg(paths::shown(path), QString::number(m_lines.size())));
    if (!report.backupFailure.isEmpty())
        Q_EMIT backupFailed(report.backupFailure);
    Q_EMIT fileWritten(path);
}

bool PhraseDocument::restore(const QString& backupPath)
{
    finishWrites();
    if (!m_path || !checkUnchanged())
        return false;
    const QString target = *m_path;
    // Read first: a backup that cannot be read changes nothing.
    const QByteArray bytes = readWholeFile(backupPath);
    ReadingReport report;
    PhraseLines lines = parsePhraseFile(QByteArray(bytes), report);
    const PhraseLines before = m_lines;
    std::shared_ptr<const FileImage> fileBefore = fileImageFor(before);
    // The backup's own bytes: a clean-up now would drop again what the user came back for.
    Written written = replaceFile(target, bytes);
    logging::info(
        QStringLiteral("恢复备份：%1 -> %2").arg(paths::shown(backupPath), paths::shown(target)));
    m_readingReport = std::move(report);
    adopt(target, std::move(lines), written.fingerprint, m_readingReport.isRendering);
    // Undone like any other change of the table: the table and the file before come back.
    record(QStringLiteral("恢复备份"), TableChange::between(before, m_lines, true), true,
           std::move(fileBefore), fileImageFor(m_lines));
    Q_EMIT restored(backupPath);
    Q_EMIT tableRead(target, ReadCause::Restored);
    if (!written.backupFailure.isEmpty())
        Q_EMIT backupFailed(written.backupFailure);
    Q_EMIT fileWritten(target);
    return true;
}

bool PhraseDocument::checkUnchanged()
{
    if (!m_path || !m_diskState || m_diskState->path != *m_path)
        return true;
    const QString path = *m_path;
    if (m_diskState->fingerprint.matches(path))
        return true;
    if (isWriting()) {
        // Perhaps our own write, renamed over the file but not yet taken in.
        waitForWrites();
        if (m_diskState && m_diskState->path == path && m_diskState->fingerprint.matches(path))
            return true;
    }
    switch (askFileChanged(path)) {
    case FileChangedAnswer::Reload:
        // Reading clears the history, which must not happen inside one of its steps.
        if (m_applyingHistory)
            QMetaObject::invokeMethod(this, &PhraseDocument::reload, Qt::QueuedConnection);
        else
            reload();
        return false;
    case FileChangedAnswer::Overwrite: {
        // What is on disk now becomes what the write replaces (and backs up).
        FileFingerprint now = FileFingerprint::stat(path);
        if (QFileInfo(path).isFile()) {
            try {
                now.setContent(readWholeFile(path));
            } catch (const std::exception&) {
                // The write that follows reports why the file cannot be used.
            }
        }
        m_diskState->fingerprint = now;
        // The user has seen the change and chose to write over it.
        m_changeAnnounced = false;
        Q_EMIT settled();
        logging::info(QStringLiteral("覆盖其他程序修改过的文件：%1").arg(paths::shown(path)));
        return true;
    }
    case FileChangedAnswer::Cancel:
        break;
    }
    logging::info(QStringLiteral("未写入其他程序修改过的文件：%1").arg(paths::shown(path)));
    return false;
}

FileChangedAnswer PhraseDocument::askFileChanged(const QString& path)
{
    return m_questions ? m_questions->askFileChanged(path) : FileChangedAnswer::Cancel;
}

bool PhraseDocument::change(const QString& name, const std::function<void(Edit&)>& edit,
                            SaveWhen when)
{
    // A change that waits for the next save is checked by that save.
    if (when == SaveWhen::Now && !checkUnchanged())
        return false;
    // Only the difference is kept: the edits of single lines, or the table before.
    Journal journal;
    openJournal(journal);
    const std::shared_ptr<const FileImage> fileBefore = fileImageFor(m_lines);
    ++m_changeDepth;
    // The step is recorded after the save, whose clean-up belongs to it, and also when
    // the save fails: the table has changed all the same, and the file has not.
    const auto recordStep = qScopeGuard([&] {
        --m_changeDepth;
        // The edit changed the table; only a save since then makes the file hold it.
        const bool wrote = holdsTable();
        if (!wrote && m_lines.generation() != journal.generation)
            fileHolds(fileBefore ? fileBefore : FileImage::ofTable(tableBefore(journal)));
        closeJournal(journal);
        record(name, stepOf(journal, wrote), wrote, fileBefore, fileImageFor(m_lines));
    });
    Edit handle(*this);
    edit(handle);
    handle.announceAppended();
    if (when == SaveWhen::Now)
        save();
    return true;
}

void PhraseDocument::clearHistory()
{
    m_undoStack->clear();
}

void PhraseDocument::captureFile()
{
    if (m_fileImage)
        m_fileImage->capture();
}

bool PhraseDocument::isSaved() const
{
    return holdsTable() && !isWriting();
}

bool PhraseDocument::isSavedOrSaving() const
{
    return holdsTable();
}

bool PhraseDocument::holdsTable() const
{
    return m_path && m_renderedGeneration == m_lines.generation();
}

void PhraseDocument::setBeforeBackgroundWrite(std::function<void()> hook)
{
    m_writer->setBeforeWrite(std::move(hook));
}

void PhraseDocument::finishWrites()
{
    if (isWriting())
        m_writer->finish();
    announce();
}

void PhraseDocument::waitForWrites()
{
    if (!isWriting())
        return;
    m_holdAnnouncements = true;
    m_writer->finish();
    m_holdAnnouncements = false;
    if (!m_announcements.empty())
        QMetaObject::invokeMethod(this, &PhraseDocument::announce, Qt::QueuedConnection);
}

void PhraseDocument::announce()
{
    // A handler may save again, which adds announcements of its own.
    while (!m_announcements.empty()) {
        const std::vector<std::function<void()>> now = std::exchange(m_announcements, {});
        for (const std::function<void()>& announcement : now)
            announcement();
    }
}

void PhraseDocument::onWriteDone(quint64 number, FileWriteOutcome outcome)
{
    if (m_captureInto) {
        m_captureInto->takeCaptured(std::move(outcome.captured));
        m_captureInto.reset();
    }
    std::vector<PendingSave> carried;
    while (!m_pendingSaves.empty() && m_pendingSaves.front().write <= number) {
        carried.push_back(std::move(m_pendingSaves.front()));
        m_pendingSaves.pop_front();
    }
    if (carried.empty())
        return;
    const QString path = carried.back().report.path;
    if (!outcome.failure.isEmpty()) {
        // The file holds what it held before; the table waits for the next save. What the
        // file holds is read again before that save replaces it, for an undo to give back.
        if (!isWriting() && m_path == path)
            fileHolds(FileImage::ofFile(path));
        logging::error(
            QStringLiteral("保存文件失败：%1：%2").arg(paths::shown(path), outcome.failure));
        m_announcements.push_back([this, reason = outcome.failure] { Q_EMIT saveFailed(reason); });
    } else {
        rememberDiskState(path, outcome.fingerprint);
        const QString backupNotice = outcome.backupError.isEmpty()
                                         ? QString()
                                         : m_backups.noteFailure(path, outcome.backupError);
        for (std::size_t i = 0; i < carried.size(); ++i) {
            SaveReport report = std::move(carried[i].report);
            report.backup = outcome.backup;
            if (i == 0) {
                report.backupFailure = backupNotice;
                report.removedLeftovers = outcome.removedLeftovers;
            }
            m_announcements.push_back(
                [this, report = std::move(report), entries = carried[i].entries] {
                    Q_EMIT saved(report);
                    logging::info(QStringLiteral("保存文件：%1，共 %2 条短语")
                                      .arg(paths::shown(report.path), QString::number(entries)));
                });
        }
        m_announcements.push_back([this, path, backupNotice] {
            if (!backupNotice.isEmpty())
                Q_EMIT backupFailed(backupNotice);
            Q_EMIT fileWritten(path);
        });
    }
    if (!isWriting()) {
        Q_EMIT writingChanged(false);
        if (std::exchange(m_watchedDuringWrite, false))
            onWatchedPathChanged();
    }
    if (!m_holdAnnouncements)
        announce();
}

std::shared_ptr<const FileImage> PhraseDocument::fileImageFor(const PhraseLines& table) const
{
    if (m_renderedGeneration == table.generation())
        return nullptr;
    return m_fileImage;
}

void PhraseDocument::fileHolds(std::shared_ptr<const FileImage> image)
{
    if (image) {
        m_fileImage = std::move(image);
        m_renderedGeneration.reset();
    } else {
        m_fileImage.reset();
        m_renderedGeneration = m_lines.generation();
    }
}

void PhraseDocument::fileKeeps(const PhraseLines& before,
                               std::shared_ptr<const FileImage> fileBefore)
{
    if (m_lines.generation() == before.generation())
        return;
    if (!fileBefore)
        fileBefore = FileImage::ofTable(before);
    fileHolds(std::move(fileBefore));
}

void PhraseDocument::openJournal(Journal& journal)
{
    journal.generation = m_lines.generation();
    journal.size = m_lines.size();
    m_journals.push_back(&journal);
}

void PhraseDocument::closeJournal(Journal& journal)
{
    std::erase(m_journals, &journal);
}

void PhraseDocument::logLineEdit(qsizetype row, std::optional<std::string_view> oldLine,
                                 std::optional<std::string_view> newLine)
{
    for (Journal* journal : m_journals) {
        if (journal->table)
            continue;
        if (journal->edits.size() >= kMostJournalEdits) {
            tableBefore(*journal);
            continue;
        }
        LineEdit& edit = journal->edits.emplace_back();
        edit.row = row;
        if (oldLine)
            edit.oldLine.emplace(*oldLine);
        if (newLine)
            edit.newLine.emplace(*newLine);
    }
}

void PhraseDocument::beforeWholeTableChange()
{
    for (Journal* journal : m_journals)
        tableBefore(*journal);
}

const PhraseLines& PhraseDocument::tableBefore(Journal& journal)
{
    if (!journal.table) {
        // The table now with the edits taken back; it shares its bytes with the table
        // until one of them changes.
        journal.table = m_lines;
        applyLineEdits(*journal.table, journal.edits, true);
        journal.edits.clear();
    }
    return *journal.table;
}

std::shared_ptr<TableChange> PhraseDocument::stepOf(Journal& journal, bool saved)
{
    if (journal.table)
        return TableChange::between(*journal.table, m_lines, saved);
    return TableChange::ofEdits(journal.edits, journal.size, m_lines, saved);
}

void PhraseDocument::record(const QString& name, std::shared_ptr<TableChange> step, bool saved,
                            std::shared_ptr<const FileImage> fileBefore,
                            std::shared_ptr<const FileImage> fileAfter)
{
    if (!step)
        return;
    if (saved) {
        // A file read as another program wrote it is kept whole; a table the file held
        // shares its bytes with the tables of the steps.
        for (const std::shared_ptr<const FileImage>* image : {&fileBefore, &fileAfter}) {
            if (!*image || !(*image)->isRaw)
                continue;
            // A file whose bytes the write under way is reading weighs as much.
            step->weightBytes += *image == m_captureInto ? QFileInfo((*image)->pendingPath).size()
                                                         : (*image)->heldBytes();
        }
        step->fileBefore = std::move(fileBefore);
        step->fileAfter = std::move(fileAfter);
    }
    const auto apply = [this](const QString& text, const TableChange& change, bool undo) {
        applyFromHistory(text, change, undo);
    };
    // Keeps the newest steps that fit the budget with this one; QUndoStack cannot drop its
    // oldest steps by itself, so the kept ones are pushed again.
    qsizetype total = step->weightBytes;
    std::deque<std::pair<QString, std::shared_ptr<const TableChange>>> kept;
    bool overBudget = false;
    for (int i = m_undoStack->index() - 1; i >= 0; --i) {
        const auto* command = static_cast<const TableChangeCommand*>(m_undoStack->command(i));
        total += command->change()->weightBytes;
        if (total > kHistoryBudgetBytes) {
            overBudget = true;
            break;
        }
        kept.emplace_front(command->text(), command->change());
    }
    if (overBudget) {
        m_undoStack->clear();
        for (auto& [text, change] : kept)
            m_undoStack->push(new TableChangeCommand(text, std::move(change), apply));
    }
    m_undoStack->push(new TableChangeCommand(name, std::move(step), apply));
}

void PhraseDocument::applyFromHistory(const QString& name, const TableChange& change, bool undo)
{
    // The step's write comes after the saves already under way.
    waitForWrites();
    m_applyingHistory = true;
    const auto done = qScopeGuard([this] { m_applyingHistory = false; });
    const PhraseLines& lines = undo ? change.before : change.after;
    const qsizetype count = undo ? change.after.size() : change.before.size();
    // What the file holds now stays unless this step writes it.
    const std::shared_ptr<const FileImage> fileBefore = fileImageFor(m_lines);
    std::optional<PhraseLines> tableBefore;
    if (!fileBefore)
        tableBefore = m_lines;
    bool wrote = false;
    QString backupFailure;
    const auto keepFile = qScopeGuard([&] {
        if (!wrote && tableBefore)
            fileKeeps(*tableBefore, nullptr);
    });

    // The entry loaded for change stays only where the same line still stands.
    std::string editedLine;
    if (m_editIndex && *m_editIndex < m_lines.size())
        editedLine = m_lines[*m_editIndex];
    else
        m_editIndex.reset();
    // A step of a few lines is put back line by line; one of many, whole.
    const bool byLines =
        !change.edits.empty() || std::max(count, lines.size()) <= qsizetype(kMostJournalEdits);
    if (!change.edits.empty())
        applyAnnounced(change.edits, undo);
    else if (byLines)
        replaceAnnounced(change.first, count, lines);
    else if (change.first == 0 && count == m_lines.size())
        m_lines = lines;
    else
        m_lines.replaceRange(change.first, count, lines);
    if (m_editIndex && (*m_editIndex >= m_lines.size() || m_lines[*m_editIndex] != editedLine))
        m_editIndex.reset();
    if (!byLines)
        Q_EMIT reset();

    try {
        // A change that reached the file when it was made puts the file back as it was on
        // that side, byte for byte; one that waited for the next save (a deletion) waits
        // again.
        const std::shared_ptr<const FileImage>& image = undo ? change.fileBefore : change.fileAfter;
        // A file that could not be read back before it was replaced (gone meanwhile) is
        // not written over with nothing.
        if (change.saved && m_path && (!image || image->isKnown()) && checkUnchanged()) {
            const QString path = *m_path;
            const Written written =
                replaceFile(path, image ? image->render(m_header) : renderingOfCleanTable());
            wrote = true;
            fileHolds(image);
            rememberDiskState(path, written.fingerprint);
            backupFailure = written.backupFailure;
        }
    } catch (const std::exception& failure) {
        Q_EMIT historyApplied({name, undo, change.first, change.changedLines(), false});
        Q_EMIT failed(QStringLiteral("保存文件时出错：%1").arg(describeFailure(failure)));
        return;
    }
    Q_EMIT historyApplied({name, undo, change.first, change.changedLines(), wrote});
    if (!backupFailure.isEmpty())
        Q_EMIT backupFailed(backupFailure);
    if (wrote)
        Q_EMIT fileWritten(*m_path);
}

void PhraseDocument::applyAnnounced(qsizetype row, const std::optional<std::string_view>& from,
                                    const std::optional<std::string_view>& to)
{
    if (from && to) {
        beforeLineChange([&](CleanTable& clean) { return clean.beforeReplace(m_lines, row); });
        m_lines.replace(row, *to);
        afterLineChange();
        Q_EMIT rowChanged(row);
    } else if (from) {
        beforeLineChange([&](CleanTable& clean) { return clean.beforeRemove(m_lines, row); });
        m_lines.removeAt(row);
        afterLineChange();
        Q_EMIT rowRemoved(row);
    } else if (to) {
        const bool atEnd = row == m_lines.size();
        beforeLineChange([&](CleanTable& clean) { return clean.beforeInsert(m_lines, row); });
        if (atEnd)
            m_lines.append(*to);
        else
            m_lines.replaceRange(row, 0, PhraseLines{*to});
        afterLineChange();
        Q_EMIT rowsInserted(row, 1);
    }
}

void PhraseDocument::applyAnnounced(const std::vector<LineEdit>& edits, bool undo)
{
    const auto view = [](const std::optional<std::string>& line) {
        return line ? std::optional<std::string_view>(*line) : std::nullopt;
    };
    if (undo) {
        for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
            applyAnnounced(edit->row, view(edit->newLine), view(edit->oldLine));
    } else {
        for (const LineEdit& edit : edits)
            applyAnnounced(edit.row, view(edit.oldLine), view(edit.newLine));
    }
}

void PhraseDocument::replaceAnnounced(qsizetype first, qsizetype count, const PhraseLines& lines)
{
    // Lines that stay the same are not announced, so that a step that changed one line of
    // its range is followed as that one line.
    const qsizetype common = std::min(count, lines.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (m_lines[first + i] != lines[i])
            applyAnnounced(first + i, m_lines[first + i], lines[i]);
    }
    for (qsizetype i = count; i > common; --i)
        applyAnnounced(first + common, m_lines[first + common], std::nullopt);
    for (qsizetype i = common; i < lines.size(); ++i)
        applyAnnounced(first + i, std::nullopt, lines[i]);
}

QByteArray PhraseDocument::renderingOfCleanTable()
{
    // A step taken back or done again puts a table that was saved, so clean: where the
    // clean-up knowledge followed its line, the bytes are the kept ones with it spliced in.
    CleanTable* clean = knownClean();
    if (clean && clean->mode() == cleanupMode() && clean->keepsEveryLine(m_lines)) {
        // It keeps every line: the clean-up changes nothing but the kept bytes.
        const std::optional<OneLineCleanup> cleanup = clean->cleanUp(m_lines);
        if (cleanup && clean->rendering()) {
            m_cleanGeneration = m_lines.generation();
            return *clean->rendering();
        }
        m_cleanTable.reset();
    }
    return renderPhraseFile(m_header, m_lines);
}

PhraseDocument::Written PhraseDocument::replaceFile(const QString& path, const QByteArray& bytes)
{
    Written written;
    captureFile();
    const QByteArrayView view(bytes);
    BackedUpWrite replaced = m_backups.store().replaceWithBackup(path, std::span(&view, 1));
    written.backup = std::move(replaced.backup);
    if (!replaced.backupFailure.isEmpty())
        written.backupFailure = m_backups.noteFailure(path, replaced.backupFailure);
    written.removedLeftovers = std::move(replaced.write.removedLeftovers);
    written.fingerprint = FileFingerprint::stat(path);
    written.fingerprint.setContent(bytes);
    return written;
}

void PhraseDocument::rememberDiskState(const QString& path, const FileFingerprint& fingerprint)
{
    m_diskState = DiskState{path, fingerprint};
    m_changeAnnounced = false;
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    if (QFileInfo::exists(path))
        m_watcher->addPath(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
    Q_EMIT settled();
}

void PhraseDocument::onWatchedPathChanged()
{
    if (!m_path || !m_diskState || m_diskState->path != *m_path)
        return;
    const QString& path = *m_path;
    if (isWriting()) {
        // Most likely our own write; looked at once it is done.
        m_watchedDuringWrite = true;
        return;
    }
    if (QFileInfo::exists(path) && !m_watcher->files().contains(path))
        m_watcher->addPath(path);
    if (m_changeAnnounced || m_diskState->fingerprint.matches(path))
        return;
    m_changeAnnounced = true;
    logging::info(QStringLiteral("文件已被其他程序修改：%1").arg(paths::shown(path)));
    Q_EMIT changedOnDisk(path);
}

} // namespace tovalune
