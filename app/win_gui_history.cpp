// Undo and redo: every command that changes the table records the table before and
// after it; 编辑 → 撤销 / 重做 put one or the other back.

#include "app/table_change_command.h"
#include "app/win_gui.h"
#include "base/app_logging.h"
#include "base/failure.h"

#include <QUndoStack>

#include <algorithm>

namespace tovalune {

namespace {

// Each step keeps two copies of the row positions and, once the table changes, the
// bytes of one table: bound what a long history of a large table may hold.
constexpr qsizetype kHistoryBudgetBytes = qsizetype(256) * 1024 * 1024;
constexpr qsizetype kBytesPerLineAndStep = 80;
constexpr int kMostSteps = 100;
constexpr int kFewestSteps = 3;

} // namespace

void WinGUI::clear_history()
{
    m_undoStack->clear();
    const qsizetype perStep = std::max<qsizetype>(1, phrases.size() * kBytesPerLineAndStep);
    m_undoStack->setUndoLimit(static_cast<int>(
        std::clamp<qsizetype>(kHistoryBudgetBytes / perStep, kFewestSteps, kMostSteps)));
}

void WinGUI::record_table_change(const QString& name, PhraseLines before, bool saved)
{
    if (before == phrases)
        return;
    m_undoStack->push(new TableChangeCommand(
        name, std::move(before), phrases, saved,
        [this](const PhraseLines& table, bool save) { apply_table_from_history(table, save); }));
}

void WinGUI::record_table_replacement(const QString& name, PhraseLines before, PhraseLines after,
                                      bool saved)
{
    if (before == after)
        return;
    m_undoStack->push(new TableChangeCommand(
        name, std::move(before), std::move(after), saved,
        [this](const PhraseLines& table, bool save) { apply_table_from_history(table, save); }));
}

void WinGUI::apply_table_from_history(const PhraseLines& table, bool saved)
{
    try {
        // The pending edit stays only where the same line still stands.
        if (current_edit_index) {
            const qsizetype row = *current_edit_index;
            if (row >= table.size() || row >= phrases.size() || table[row] != phrases[row])
                current_edit_index.reset();
        }
        // The first line that differs is selected afterwards: an entry put back by an
        // undo of a deletion is in sight at its place.
        qsizetype firstChange = 0;
        while (firstChange < table.size() && firstChange < phrases.size() &&
               table[firstChange] == phrases[firstChange])
            ++firstChange;
        phrases = table;
        // A change that was saved when it was made is saved again, so that the file
        // follows the table; one that waited for the next save (a deletion) waits again.
        if (saved && current_file) {
            save_phrases();
        } else {
            update_listbox();
            update_phrase_count();
        }
        if (firstChange < phrases.size())
            select_row(firstChange, true);
    } catch (const std::exception& failure) {
        const QString message = QStringLiteral("操作失败：%1").arg(describeFailure(failure));
        report_command_failure(message);
    }
}

} // namespace tovalune
