/*
 * Undo and redo hand the kept before or after lines to one callback, and a flag tracks which
 * stand.
 */
#include "app/table_change_command.h"

namespace tovalune {

TableChangeCommand::TableChangeCommand(const QString& name, PhraseLines before, PhraseLines after,
                                       bool saved, Apply apply)
    : QUndoCommand(name)
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_saved(saved)
    , m_apply(std::move(apply))
{
}

void TableChangeCommand::undo()
{
    m_apply(m_before, m_saved);
    m_done = false;
}

void TableChangeCommand::redo()
{
    // QUndoStack::push calls redo at once; m_done starts true, so that first call applies nothing.
    if (m_done)
        return;
    m_apply(m_after, m_saved);
    m_done = true;
}

} // namespace tovalune
