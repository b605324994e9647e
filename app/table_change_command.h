#pragma once

// One change of the phrase table that 编辑 → 撤销 can take back. It keeps only what the
// change touched: the lines it replaced and the lines it put there, found by comparing
// the table before the command with the table after its save's clean-up, so undo and
// redo put back exactly what the command saw. A change of most of the table (Organize,
// restoring a backup, a merge that replaces lines all through it) keeps both tables,
// which share their bytes with the tables they were taken from.

#include "phrases/phrase_lines.h"

#include <QUndoCommand>

#include <functional>
#include <memory>

namespace tovalune {

// What one step holds: at `first`, `before` was replaced by `after`.
struct TableChange {
    qsizetype first = 0;
    PhraseLines before;
    PhraseLines after;
    // Whether the change reached the file when it was made: taking it back or doing it
    // again then saves as well.
    bool saved = false;

    // The change from `oldTable` to `newTable`, or nothing when they are equal.
    static std::shared_ptr<const TableChange> between(const PhraseLines& oldTable,
                                                      const PhraseLines& newTable, bool saved);
    // The memory the step keeps, for the history's budget.
    qsizetype weightBytes = 0;
};

class TableChangeCommand final : public QUndoCommand {
public:
    // Puts `lines` where the `count` lines from `first` stand.
    using Apply =
        std::function<void(qsizetype first, qsizetype count, const PhraseLines& lines, bool saved)>;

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
