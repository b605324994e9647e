#pragma once

// One change of the phrase table that 编辑 → 撤销 can take back: the whole table before
// and after it. Whole tables keep every step exact whatever ran in between (a save's
// clean-up, a failed write): undo and redo put back exactly what the command saw. The
// copies share their bytes until one side changes, and the stack's length is bounded by
// the table's size.

#include "phrases/phrase_lines.h"

#include <QUndoCommand>

#include <functional>

namespace tovalune {

class TableChangeCommand final : public QUndoCommand {
public:
    // `apply` puts a table in place; `saved` tells whether the change reached the file
    // when it was made, so that taking it back or doing it again saves as well.
    using Apply = std::function<void(const PhraseLines& table, bool saved)>;

    TableChangeCommand(const QString& name, PhraseLines before, PhraseLines after, bool saved,
                       Apply apply);

    void undo() override;
    // The change is done when the command is pushed; only a redo after an undo applies it.
    void redo() override;

private:
    PhraseLines m_before;
    PhraseLines m_after;
    bool m_saved;
    Apply m_apply;
    bool m_done = true;
};

} // namespace tovalune
