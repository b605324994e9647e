#pragma once

// What a save leaves known about its table: the table is clean (the save clean-up keeps
// every line where it stands), where each line's key stands, and the bytes written. A
// single-line change then needs only that line's key looked up to know what the next
// save's clean-up does, and the bytes to write are the kept ones with that line spliced
// in, not a new clean-up and rendering of the whole table. Kept for the confirm of one
// entry at 1,000,000 lines (bench/README.md), where the whole-table clean-up and
// rendering were most of the window's busy time.

#include "phrases/phrase_line.h"
#include "phrases/phrase_lines.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovalune {

// What the save clean-up does to a clean table after one line changed: nothing, drop the
// line at `dropped`, or also put the dropped line in the place of the line at `replaced`
// (the last line of a key stands where the first one stood).
struct OneLineCleanup {
    std::optional<qsizetype> dropped;
    std::optional<qsizetype> replaced;
    // The line removed, as it stood at `dropped`; it is also what `replaced` holds now.
    std::string droppedLine;
    // What stood at `replaced` before.
    std::string replacedLine;

    // Where the line that stood at `oldPosition` stands afterwards, or -1 when it is gone.
    qsizetype positionAfter(qsizetype oldPosition) const;
};

class CleanTable {
public:
    // `lines` must be clean in `mode` (cleanUpForSave keeps them all, in place), and
    // `rendering` the bytes that writing them gives.
    CleanTable(const PhraseLines& lines, CleanupMode mode, QByteArray rendering);

    CleanupMode mode() const { return m_mode; }

    // Each is called just before that change of `lines`, the table this describes. False
    // when the change leaves the table unknown here (a second changed line before a save,
    // a table too large for the index): the caller drops this object.
    bool beforeRemove(const PhraseLines& lines, qsizetype row);
    bool beforeReplace(const PhraseLines& lines, qsizetype row);
    bool beforeAppend(const PhraseLines& lines);
    // A line put in at `row`, before the line that stands there (an undo of a removal).
    bool beforeInsert(const PhraseLines& lines, qsizetype row);

    // Whether the save clean-up of `lines`, the table after the changes announced, keeps
    // every line as it stands (it then removes nothing).
    bool keepsEveryLine(const PhraseLines& lines) const;

    // The save clean-up of `lines`, the table after the changes announced: applies it to
    // `lines` and says what it did. Afterwards the table is clean again and rendering()
    // holds its bytes. Nothing when the index has no room left: the caller then drops
    // this object and cleans up the whole table.
    std::optional<OneLineCleanup> cleanUp(PhraseLines& lines);

    // The bytes writing the table gives, after cleanUp() (or while nothing changed); null
    // when they are not kept, as after a line that holds other than one LF at its end.
    const QByteArray* rendering() const { return m_canSplice ? &m_rendering : nullptr; }

private:
    // Indexes the keys of `lines`, the table this describes, once.
    void index(const PhraseLines& lines);
    std::optional<std::string_view> keyOf(std::string_view line) const;
    // Where `key` (whose hash is `hash`) stands in `lines`, other than at `except`.
    std::optional<qsizetype> find(const PhraseLines& lines, std::string_view key,
                                  std::uint64_t hash, qsizetype except) const;
    bool insert(std::uint64_t hash, qsizetype row);
    void erase(std::uint64_t hash, qsizetype row);
    void setRow(std::uint64_t hash, qsizetype from, qsizetype to);
    // Every row after `row` moves up by one.
    void closeGap(qsizetype row);
    // Every row from `row` on moves down by one.
    void openGap(qsizetype row);

    // The rendering's bytes of the rows before `row`, in a table of `lines`.
    qsizetype renderedOffset(const PhraseLines& lines, qsizetype row) const;
    void renderRemove(const PhraseLines& lines, qsizetype row);
    void renderReplace(const PhraseLines& lines, qsizetype row, qsizetype oldSize,
                       std::string_view line);

    CleanupMode m_mode;
    // Open addressing with linear probing: 0 empty, kRemoved a removed key, else the row
    // plus one. Rows are told apart by their lines' keys, read when a look-up meets them:
    // 4 bytes a line, and a confirm looks up one key.
    std::vector<std::uint32_t> m_slots;
    std::size_t m_used = 0;
    bool m_indexed = false;
    QByteArray m_rendering;
    // False once a line holds other than one LF at its end: its rendering is not the line
    // with CR before the LF, so the bytes are rendered whole.
    bool m_canSplice = true;
    qsizetype m_headerBytes = 0;
    qsizetype m_lineCount = 0;
    // The line changed since the last clean-up: its row and, when it replaced one, the
    // line it replaced.
    struct Pending {
        qsizetype row = 0;
        std::optional<std::string> oldLine;
    };
    std::optional<Pending> m_pending;
};

} // namespace tovalune
