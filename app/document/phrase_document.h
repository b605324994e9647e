#pragma once

// The phrase table being edited and everything that belongs to it: its lines and header,
// the file they came from, what was last read from or written to that file (to notice
// other programs' changes), the watcher on it, the backups taken before each write, the
// undo history and the entry loaded for change. Every command changes the table through
// change(): check the file on disk, change, save, record one undo step.
//
// It saves itself, with the clean-up the settings ask for, and announces every change by
// its signals; the views and notices follow them. Its one question, a file changed on disk
// by another program, goes to its DocumentQuestions; without one (in tests) a changed file
// is never written over.

#include "app/document/document_questions.h"
#include "app/document/file_writer.h"
#include "app/document/phrase_backups.h"
#include "base/file_fingerprint.h"
#include "phrases/phrase_file.h"
#include "phrases/phrase_line.h"
#include "phrases/phrase_lines.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QFileSystemWatcher;
class QUndoStack;

namespace tovalune {

class AppSettings;
class CleanTable;

struct TableChange;
struct LineEdit;
struct FileImage;

// What an undo or redo did: the step's name, whether it was taken back, the first row it
// put back, how many lines it changed, and whether it wrote the file as it was on that
// side of the step.
struct HistoryMove {
    QString name;
    bool undone = false;
    qsizetype firstRow = 0;
    qsizetype lines = 0;
    bool saved = false;
};

class PhraseDocument : public QObject {
    Q_OBJECT
public:
    // When a change reaches the file: with the command, or at the next save (a deletion).
    enum class SaveWhen { Now, Later };

    // The table before a clean-up that has not reached a file yet, and the command's word
    // for it ("保存时", "整理时"): what the report of removed entries compares against.
    // For the save's clean-up of one changed line, `before` holds only the lines it touched
    // and `after` what became of them (both empty when it removed nothing): the rest of
    // the table is the same on both sides, and no copy of it is taken for the report.
    struct CleanupBaseline {
        PhraseLines before;
        QString during;
        std::optional<PhraseLines> after;

        // What `before` is compared with: `after`, or else `table`, the table now.
        const PhraseLines& afterIn(const PhraseLines& table) const
        {
            return after ? *after : table;
        }
    };

    struct SaveReport {
        // The file written.
        QString path;
        // The copy that holds what the write replaced.
        std::optional<QString> backup;
        // The first failure to take a copy in this run (the write went on); empty otherwise.
        QString backupFailure;
        // Copies that interrupted saves had left beside the file, removed by this write.
        QStringList removedLeftovers;
        std::optional<CleanupBaseline> cleanup;
    };

    // How a table came to be read.
    enum class ReadCause { Opened, Reloaded, Restored };

    // Rebuilds the lines in place and returns the old positions of the kept lines in their
    // new order.
    using Rebuild = std::function<std::vector<qsizetype>(PhraseLines&)>;

    // What a command does to the lines inside change(); the entry loaded for change
    // follows its line, or is dropped with it.
    class Edit {
    public:
        const PhraseLines& lines() const;
        // Lines appended one after another are announced together, by one rowsInserted
        // before the next other change or at the end of the edit.
        void append(std::string_view line);
        void replace(qsizetype row, std::string_view line);
        void removeAt(qsizetype row);
        // Rebuilds the lines as the clean-ups and Organize do.
        void rebuild(const Rebuild& rebuild);
        // Replaces the lines as a whole; the entry loaded for change goes to `editIndex`.
        void replaceAll(PhraseLines lines, std::optional<qsizetype> editIndex);

    private:
        friend class PhraseDocument;
        explicit Edit(PhraseDocument& document)
            : m_document(document)
        {
        }
        // Announces the lines appended since the last announcement.
        void announceAppended();
        PhraseDocument& m_document;
        qsizetype m_appended = 0;
    };

    // Copies go under `backupFolder`, as many of each file as the settings' backup_count
    // says at the time of the write; an empty folder takes none. Without settings (in
    // tests) the default number of copies is kept and a save keeps one line per code.
    PhraseDocument(QString backupFolder, const AppSettings* settings, QObject* parent = nullptr);
    ~PhraseDocument() override;

    // Who answers the document's question; not owned, may be null.
    void setQuestions(DocumentQuestions* questions) { m_questions = questions; }

    const PhraseLines& lines() const { return m_lines; }
    const QStringList& header() const { return m_header; }
    const std::optional<QString>& path() const { return m_path; }
    QUndoStack* undoStack() const { return m_undoStack; }

    // Whether the file holds the table as it is now: false while its write is under way
    // and after that write failed.
    bool isSaved() const;
    // Whether the file holds the table as it is now, or will once the write under way ends
    // (a failure of that write is announced by saveFailed()).
    bool isSavedOrSaving() const;

    // Whether save() writes on a thread of its own, so that the window does not wait for
    // the disk. Off, every write is done before save() returns.
    void setWritesInBackground(bool inBackground) { m_writesInBackground = inBackground; }
    // Whether a save's write is under way (or its outcome not yet announced).
    bool isWriting() const { return !m_pendingSaves.empty(); }
    // Blocks until the writes under way are on disk and announces what they did. Reading,
    // restoring and 另存为 do this first; so does closing the window.
    void finishWrites();
    // Runs on the writing thread before each background write (tests hold a write with it).
    void setBeforeBackgroundWrite(std::function<void()> hook);

    // What the save clean-up keeps: one line per code, or every entry Rime reads.
    CleanupMode cleanupMode() const;

    // The entry loaded into the editor for change, if any.
    std::optional<qsizetype> editIndex() const { return m_editIndex; }
    void setEditIndex(std::optional<qsizetype> row);

    // Reading. open() reads `path` by the reading rule, throws Failure with nothing
    // changed when it cannot, and clears the history.
    void open(const QString& path);
    // Reads the document's file again (重新载入); a failure is announced by failed().
    void reload();
    // What the last read of a file left out of the table.
    const ReadingReport& readingReport() const { return m_readingReport; }

    // Writing. saveAs() runs the save clean-up, backs up the file it replaces and writes
    // atomically; the path becomes the document's. Throws Failure when the write fails
    // (the clean-up has been applied). A clean-up that changed the table outside a
    // command is a step of the history of its own ("保存"), so that later undo steps
    // still find their lines where they left them.
    SaveReport saveAs(const QString& path);
    // 保存: to the document's own file after the check for another program's change;
    // without a file, saveAsNeeded() asks for one. Never throws: the outcome is
    // announced by saved() or saveFailed().
    void save();
    // A rebuild that is part of a step already under way (the save's clean-up): the entry
    // loaded for change follows its line.
    void rebuild(const Rebuild& rebuild);
    // Before a command's own clean-up (Organize): the removal report of the save that
    // follows compares against the table now and names the command.
    void beginCleanup(const QString& during);
    void dropCleanupBaseline();
    // Writes a backup's bytes over the document's file (after a backup of what it
    // replaces) and reads them; one undo step. False when the file changed on disk and
    // the user kept it; throws Failure when the backup cannot be read or the file written.
    bool restore(const QString& backupPath);

    // True when the file is as it was last read or written, or the user chose to write
    // over another program's change.
    bool checkUnchanged();

    // One step of the history, saved as save() does when `when` says so: false when
    // nothing was changed because the file changed on disk and the user did not write
    // over it (asked only when the change is saved now).
    bool change(const QString& name, const std::function<void(Edit&)>& edit, SaveWhen when);

    void clearHistory();
    PhraseBackups& backups() { return m_backups; }
    const PhraseBackups& backups() const { return m_backups; }

Q_SIGNALS:
    // The lines were replaced as a whole (read, restored, rebuilt, undone).
    void reset();
    void rowChanged(qsizetype row);
    // `count` lines were put in at `first`: appended by a command, or put back inside the
    // table by an undo or redo.
    void rowsInserted(qsizetype first, qsizetype count);
    void rowRemoved(qsizetype row);
    // Another program changed the file; `settled` once the document is in step again.
    void changedOnDisk(const QString& path);
    void settled();
    // A table was read from `path` and is the document's now, its history cleared (but
    // for a restore, which is a step of it).
    void tableRead(const QString& path, ReadCause cause);
    // A backup was written over the file (before tableRead of the table it holds).
    void restored(const QString& backupPath);
    // A save or save-as wrote the table. A save whose write a newer save's took over (the
    // newer table was written in its place) is announced too, once that write is done,
    // with the same copy of the file it replaced.
    void saved(const PhraseDocument::SaveReport& report);
    // A save's write began (`writing`) or the last one under way ended.
    void writingChanged(bool writing);
    // save() could not write the table to its file; `reason` is for the user. Said once
    // for a write that carried several saves.
    void saveFailed(const QString& reason);
    // save() has no file to write to.
    void saveAsNeeded();
    // The file at `path` was written: by a save, a restore, an undo or a redo. Announced
    // after everything else the write changed.
    void fileWritten(const QString& path);
    // The entry loaded for change was set or dropped.
    void editIndexChanged();
    // An undo or redo put lines back.
    void historyApplied(const HistoryMove& move);
    // A copy could not be taken before a write; said once per run.
    void backupFailed(const QString& notice);
    // An undo, a redo or a reload failed; `message` is for the user.
    void failed(const QString& message);

private:
    // Reads `path` by the reading rule into the document; throws Failure with nothing
    // changed when it cannot.
    void read(const QString& path);
    // Takes `lines`, just read from `path`, as the document's; the history stays.
    // `isRendering`: the file is what writing the lines gives.
    void adopt(const QString& path, PhraseLines lines, const FileFingerprint& fingerprint,
               bool isRendering);
    // Before a write: the file's own bytes, where they are not a table's rendering, are
    // taken into its image, for an undo to give back.
    void captureFile();
    void rememberDiskState(const QString& path, const FileFingerprint& fingerprint);
    void onWatchedPathChanged();
    FileChangedAnswer askFileChanged(const QString& path);
    // The save clean-up and the write, without the announcements; `inBackground` queues
    // the write, and the report is completed when it is done.
    SaveReport writeTable(const QString& path, bool inBackground = false);
    // Whether the file holds the table now, or will once the writes queued are done.
    bool holdsTable() const;
    // What a background write did, on the window's thread: the file's state follows it
    // and the saves it carried are announced.
    void onWriteDone(quint64 number, FileWriteOutcome outcome);
    // As finishWrites(), but the announcements wait for the event loop: for callers in the
    // middle of a step (an undo, the check before a write).
    void waitForWrites();
    void announce();
    // The save clean-up in `mode` and the bytes to write: of the changed line alone when
    // the table was clean before it, else of the whole table.
    QByteArray cleanUpForWrite(CleanupMode mode);
    // What is known of the clean-up of the table as it is now, or null (and dropped) when
    // nothing is.
    CleanTable* knownClean();
    // Before one line of the table changes: the clean-up knowledge follows the change
    // (`follow` gives false when it cannot) or is dropped.
    void beforeLineChange(const std::function<bool(CleanTable&)>& follow);
    void afterLineChange();
    void record(const QString& name, std::shared_ptr<TableChange> step, bool saved,
                std::shared_ptr<const FileImage> fileBefore,
                std::shared_ptr<const FileImage> fileAfter);

    // What a step under way knows of the table before it (defined with the document).
    struct Journal;
    // The table's own changes of single lines go to every journal open, so that a step of
    // a few of them copies and compares nothing else; another change makes each journal
    // keep the table as it was before its step (as does a step of many lines).
    void openJournal(Journal& journal);
    void closeJournal(Journal& journal);
    void logLineEdit(qsizetype row, std::optional<std::string_view> oldLine,
                     std::optional<std::string_view> newLine);
    void beforeWholeTableChange();
    const PhraseLines& tableBefore(Journal& journal);
    std::shared_ptr<TableChange> stepOf(Journal& journal, bool saved);
    void applyFromHistory(const QString& name, const TableChange& change, bool undo);
    // Changes one line (replaces, removes or puts in one) as a command's edit does, and
    // announces it, so that the views and the clean-up knowledge follow it.
    void applyAnnounced(qsizetype row, const std::optional<std::string_view>& from,
                        const std::optional<std::string_view>& to);
    // A step's line edits, applied (or taken back) one by one as above.
    void applyAnnounced(const std::vector<LineEdit>& edits, bool undo);
    // Puts `lines` where the `count` lines from `first` stand, line by line as above.
    void replaceAnnounced(qsizetype first, qsizetype count, const PhraseLines& lines);
    // The bytes of the table as it is now, which is clean: spliced from the kept bytes of
    // the last save where that is known, else rendered whole.
    QByteArray renderingOfCleanTable();
    // Replaces the file at `path` with `bytes`: a backup of what it held, its own bytes
    // taken into its image where an undo needs them, the atomic write. What was written
    // is in the fingerprint; the document takes it in as its own file where it should.
    struct Written {
        std::optional<QString> backup;
        QString backupFailure;
        QStringList removedLeftovers;
        FileFingerprint fingerprint;
    };
    Written replaceFile(const QString& path, const QByteArray& bytes);

    // What the file holds, with `table` the table now: null when it is the rendering of
    // `table`, else its image.
    std::shared_ptr<const FileImage> fileImageFor(const PhraseLines& table) const;
    // The file holds the rendering of the table now, or `image`.
    void fileHolds(std::shared_ptr<const FileImage> image);
    // The table changed from `before` without a write: the file keeps what it held.
    void fileKeeps(const PhraseLines& before, std::shared_ptr<const FileImage> fileBefore);

    const AppSettings* m_settings;
    PhraseBackups m_backups;
    DocumentQuestions* m_questions = nullptr;

    PhraseLines m_lines;
    QStringList m_header;
    std::optional<QString> m_path;
    std::optional<qsizetype> m_editIndex;
    std::optional<CleanupBaseline> m_cleanupBaseline;
    ReadingReport m_readingReport;

    // What the file holds: the rendering of the table while the table's generation is
    // m_renderedGeneration, else m_fileImage. Undo writes it back byte for byte.
    std::optional<quint64> m_renderedGeneration;
    std::shared_ptr<const FileImage> m_fileImage;
    // Since the last save the table is clean but for the changes this followed, while the
    // table's generation is m_cleanGeneration.
    std::unique_ptr<CleanTable> m_cleanTable;
    quint64 m_cleanGeneration = 0;
    // change() calls under way: a save inside one belongs to its step.
    int m_changeDepth = 0;
    std::vector<Journal*> m_journals;
    bool m_applyingHistory = false;

    struct DiskState {
        QString path;
        FileFingerprint fingerprint;
    };
    std::optional<DiskState> m_diskState;
    bool m_changeAnnounced = false;
    QFileSystemWatcher* m_watcher = nullptr;
    QUndoStack* m_undoStack = nullptr;

    // Saves whose write is queued or running, oldest first, each with the number of its
    // write and its report so far.
    struct PendingSave {
        quint64 write = 0;
        SaveReport report;
        qsizetype entries = 0;
    };
    bool m_writesInBackground = false;
    std::deque<PendingSave> m_pendingSaves;
    // The image of a file another program wrote whose bytes the queued write reads first.
    std::shared_ptr<const FileImage> m_captureInto;
    // The watcher spoke while our own write was under way: looked at again after it.
    bool m_watchedDuringWrite = false;
    bool m_holdAnnouncements = false;
    std::vector<std::function<void()>> m_announcements;
    // Last: its destruction waits for the write under way.
    std::unique_ptr<FileWriter> m_writer;
};

} // namespace tovalune
