#pragma once

// One change of the phrase table that 编辑 → 撤销 can take back. It keeps only what the
// change touched: the lines it replaced and the lines it put there, found by comparing
// the table before the command with the table after its save's clean-up (or, for a few
// single-line edits, worked out from the edits themselves without a copy of the table),
// so undo and redo put back exactly what the command saw. A change of most of the table (Organize,
// restoring a backup, a merge that replaces lines all through it) keeps both tables,
// which share their bytes with the tables they were taken from.
//
// A step that wrote the file also knows what the file held on each side, so that an undo
// writes back the very bytes the command replaced (lines Rime could not read included)
// instead of saving the older table through a new clean-up.

#include "phrases/phrase_lines.h"

#include <QByteArray>
#include <QStringList>
#include <QUndoCommand>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovalune {

// What a phrase file holds: the rendering of `lines` under the fixed header, or, where it
// is not one (a file another program wrote, a restored backup), its own bytes. Those are
// read from the file only just before something replaces it (capture()), so that a file
// read and never changed costs no second copy in memory.
struct FileImage {
    PhraseLines lines;
    // Set for a file that is not the rendering of a table.
    bool isRaw = false;
    // The file whose bytes this is, while they are still only there.
    QString pendingPath;

    static std::shared_ptr<FileImage> ofTable(PhraseLines lines);
    static std::shared_ptr<FileImage> ofFile(QString path);

    // Reads the bytes of a file that is about to be replaced; a file that can no longer
    // be read leaves the image without them.
    void capture() const;
    // The bytes read for capture() elsewhere; none when the file could not be read.
    void takeCaptured(std::optional<QByteArray> bytes) const;
    // Whether render() can give the bytes.
    bool isKnown() const;
    // The bytes a file's own image holds in memory (a table's rendering is made when
    // needed and holds none).
    qsizetype heldBytes() const { return m_bytes.size(); }
    QByteArray render(const QStringList& header) const;

private:
    mutable QByteArray m_bytes;
    mutable bool m_captured = false;
};

// One line put in (no old line), taken out (no new line) or replaced at `row` of the
// table as it was just before.
struct LineEdit {
    qsizetype row = 0;
    std::optional<std::string> oldLine;
    std::optional<std::string> newLine;
};

// Applies `edits` in order to `lines`, or takes them back in reverse order (`undo`).
void applyLineEdits(PhraseLines& lines, const std::vector<LineEdit>& edits, bool undo);

// What one step holds: at `first`, `before` was replaced by `after`; or, where `edits` is
// not empty, those edits were made (lines changed far apart in a large table: a changed
// line and the line of the same code its clean-up removed), `first` being the lowest row
// they touched.
struct TableChange {
    qsizetype first = 0;
    PhraseLines before;
    PhraseLines after;
    std::vector<LineEdit> edits;
    // Whether the change reached the file when it was made: taking it back or doing it
    // again then writes the file as well.
    bool saved = false;
    // What the file held before and after the change, where that is not the rendering of
    // the whole table on that side (null then).
    std::shared_ptr<const FileImage> fileBefore;
    std::shared_ptr<const FileImage> fileAfter;

    // The change from `oldTable` to `newTable`, or nothing when they are equal.
    static std::shared_ptr<TableChange> between(const PhraseLines& oldTable,
                                                const PhraseLines& newTable, bool saved);
    // The same change, known from the single-line `edits` that turned a table of
    // `oldSize` lines into `newTable`: only the lines around them are looked at.
    static std::shared_ptr<TableChange> ofEdits(const std::vector<LineEdit>& edits,
                                                qsizetype oldSize, const PhraseLines& newTable,
                                                bool saved);
    // The memory the step keeps, for the history's budget.
    qsizetype weightBytes = 0;
    // How many lines the change took out or put in, whichever is more (the lines it only
    // moved when it did neither): what the user is told an undo took back.
    qsizetype changedLines() const;
};

class TableChangeCommand final : public QUndoCommand {
public:
    // Applies the step named `name` backwards (an undo) or forwards (a redo).
    using Apply = std::function<void(const QString& name, const TableChange& change, bool undo)>;

    TableChangeCommand(const QString& name, std::shared_ptr<const TableChange> change, Apply apply);

    const std::shared_ptr<const TableChange>& change() const { return m_change; }

    void undo() override;
    // The change is done when the command is pushed; only a redo after an undo applies it.
    void redo() override;

private:
    std::shared_ptr<const TableChange> m_change;
    Apply m_apply;
    bool m_done = true;
};

} // namespace tovalune
