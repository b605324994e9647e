// The operations named after the window, each handed to the part that does it.

#include "app/check/phrase_checker.h"
#include "app/editor/code_preview_line.h"
#include "app/editor/edit_commands.h"
#include "app/editor/editor_pane.h"
#include "app/list/count_label.h"
#include "app/list/numbered_list.h"
#include "app/list/organize_command.h"
#include "app/merge/merge_commands.h"
#include "app/settings/app_settings.h"
#include "app/status/rime_commands.h"
#include "app/status/status_notices.h"
#include "app/sync/sync_commands.h"
#include "app/window/file_commands.h"
#include "app/window/main_menus.h"
#include "app/window/win_gui.h"
#include "wubi/coding_rules.h"

#include <QMenu>
#include <QTableView>

namespace tovalune {

// Hands each window command to the object that carries it out, mostly in a single call. The
// commands on a row first ask selected_row, which answers only for a position inside the table, so
// without a usable selection they do nothing. The context menu selects the row under the pointer
// before it opens, which ties its position to that same selection. Merging and syncing first let
// the document finish its writes, so that the file and the table agree when the other part takes
// over.
void WinGUI::import_phrases()
{
    m_files->importPhrases();
}
void WinGUI::save_phrases()
{
    m_files->save();
}
void WinGUI::save_as_phrases()
{
    m_files->saveAs();
}
void WinGUI::choose_backup()
{
    m_files->chooseBackup();
}
void WinGUI::restore_backup(const QString& backupPath)
{
    m_files->restoreBackup(backupPath);
}
void WinGUI::reload_from_disk()
{
    m_files->reload();
}

void WinGUI::sort_by_content()
{
    m_organize->run();
}

void WinGUI::change_format_mode()
{
    m_edit->changeFormatMode();
}
void WinGUI::check_auto_fill_weight()
{
    m_editor->autoFillWeight();
}
void WinGUI::confirm_edit()
{
    m_edit->confirm();
}
void WinGUI::clear_editor()
{
    m_edit->clearEditor();
}
void WinGUI::add_all_codes()
{
    m_edit->addAllCodes();
}

// This method and the four after it use entries 0 to 4 of kCodingRules, so their meaning rests on
// the order of that table. The optional from m_edit is returned as it is.
std::optional<QString> WinGUI::auto_recognize_2chars()
{
    return m_edit->applyCodingRule(kCodingRules[0]);
}

std::optional<QString> WinGUI::auto_recognize_3chars()
{
    return m_edit->applyCodingRule(kCodingRules[1]);
}

std::optional<QString> WinGUI::auto_recognize_4chars_first()
{
    return m_edit->applyCodingRule(kCodingRules[2]);
}

std::optional<QString> WinGUI::auto_recognize_4chars()
{
    return m_edit->applyCodingRule(kCodingRules[3]);
}

std::optional<QString> WinGUI::auto_recognize_123chars()
{
    return m_edit->applyCodingRule(kCodingRules[4]);
}

// The row commands act on the list's selection.
void WinGUI::on_double_click()
{
    if (const std::optional<qsizetype> row = selected_row())
        m_edit->loadRow(*row);
}

void WinGUI::edit_phrase()
{
    if (const std::optional<qsizetype> row = selected_row())
        m_edit->editRow(*row);
}

void WinGUI::copy_phrase()
{
    if (const std::optional<qsizetype> row = selected_row())
        m_edit->copyRow(*row);
}

void WinGUI::delete_phrase()
{
    if (const std::optional<qsizetype> row = selected_row())
        m_edit->deleteRow(*row);
}

void WinGUI::show_context_menu(const QPoint& viewportPosition)
{
    // Opening the menu is a convenience: whatever goes wrong here is passed over.
    try {
        // Only the height of the click is used to find the row, not how far along the line it
        // fell. With no row there is no menu.
        const std::optional<qsizetype> row = m_numberedList->positionNearest(viewportPosition.y());
        if (!row)
            return;
        // The row commands read the selection, so the clicked row is selected before the menu
        // opens; otherwise a command could act on the row selected earlier.
        select_row(*row, false);
        // popup wants screen coordinates, hence the mapping from the viewport. It returns at once,
        // so the catch below covers only the opening, not a command chosen later.
        m_menus->contextMenu->popup(
            m_numberedList->phraseView()->viewport()->mapToGlobal(viewportPosition));
    } catch (...) {
    }
}

void WinGUI::open_rime_phrase_table()
{
    m_rimeCommands->openRimePhraseTable();
}
void WinGUI::deploy_rime()
{
    m_rimeCommands->deploy();
}
void WinGUI::enable_current_file_in_schema()
{
    m_rimeCommands->enableCurrentFileInSchema();
}

void WinGUI::set_keep_all_entries(bool keep)
{
    m_settings->setKeepAllEntries(keep);
}

void WinGUI::merge_import()
{
    // The review compares with the table, which then goes to the file as usual; the file
    // itself is in step first.
    m_document->finishWrites();
    m_merge->mergeImport(merge_rules());
}
void WinGUI::export_phrases()
{
    m_merge->exportPhrases();
}
void WinGUI::merge_from_other_computer()
{
    // The same order as in merge_import: the writes are finished before the hand-over.
    m_document->finishWrites();
    m_sync->mergeFromOtherComputer();
}
void WinGUI::sync_to_sync_folder()
{
    // Swapping these two calls would let the sync start while a write may still be outstanding.
    m_document->finishWrites();
    m_sync->syncNow();
}

void WinGUI::check_phrase_table()
{
    m_checker->checkTable();
}
void WinGUI::show_unrecognized_lines()
{
    m_checker->showUnrecognizedLines();
}

void WinGUI::update_phrase_count()
{
    m_countLabel->showCounts();
}
void WinGUI::show_notice(const QString& text, int timeoutMs)
{
    m_notices->showNotice(text, timeoutMs);
}
void WinGUI::set_schema_max_code_length(std::optional<int> length)
{
    m_preview->setMaxCodeLength(length);
}
void WinGUI::schedule_code_preview()
{
    m_preview->schedule();
}

// The list's selection is checked against the document's line count: with 10 lines, positions 0 to
// 9 are returned and 10 gives nullopt. Callers can therefore use the row as an index without a
// test of their own.
std::optional<qsizetype> WinGUI::selected_row() const
{
    const std::optional<qsizetype> row = m_numberedList->selectedPosition();
    if (row && *row < m_document->lines().size())
        return row;
    return std::nullopt;
}

void WinGUI::select_row(qsizetype row, bool alsoGutter)
{
    m_numberedList->selectPosition(row, alsoGutter);
}

} // namespace tovalune
