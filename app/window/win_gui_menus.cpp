// The menus' actions connected to the window's commands, and Rime's part of the status
// bar connected to them.

#include "app/list/numbered_list.h"
#include "app/settings/app_settings.h"
#include "app/status/rime_status.h"
#include "app/status/status_notices.h"
#include "app/window/main_menus.h"
#include "app/window/win_gui.h"
#include "wubi/coding_rules.h"

#include <QAction>
#include <QMenu>
#include <QTableView>

namespace tovalune {

// Builds the main menus, joins their actions to the window's slots, and does the same for the
// requests of Rime's status object. The edit, copy and delete entries of the context menu end in
// the same slots as those of the main menu, and a request to open a Rime table takes one path
// whether it comes from the menu or from the status bar. The document and the numbered list must
// exist before init_menus, which takes the undo stack and the phrase view from them.
void WinGUI::init_menus()
{
    m_menus =
        std::make_unique<MainMenus>(this, m_document->undoStack(), m_numberedList->phraseView());
    const MainMenus& menus = *m_menus;
    connect(menus.importFile, &QAction::triggered, this, &WinGUI::import_phrases);
    connect(menus.openRimeTable, &QAction::triggered, this, &WinGUI::open_rime_phrase_table);
    connect(menus.save, &QAction::triggered, this, &WinGUI::save_phrases);
    connect(menus.saveAs, &QAction::triggered, this, &WinGUI::save_as_phrases);
    connect(menus.restoreBackup, &QAction::triggered, this, &WinGUI::choose_backup);
    connect(menus.mergeImport, &QAction::triggered, this, &WinGUI::merge_import);
    connect(menus.exportFile, &QAction::triggered, this, &WinGUI::export_phrases);
    connect(menus.quit, &QAction::triggered, this, &QWidget::close);

    connect(menus.find, &QAction::triggered, m_numberedList, &NumberedList::focusFindBox);
    connect(menus.editRow, &QAction::triggered, this, &WinGUI::edit_phrase);
    connect(menus.copyRow, &QAction::triggered, this, &WinGUI::copy_phrase);
    connect(menus.deleteRow, &QAction::triggered, this, &WinGUI::delete_phrase);
    connect(menus.confirm, &QAction::triggered, this, &WinGUI::confirm_edit);
    connect(menus.checkTable, &QAction::triggered, this, &WinGUI::check_phrase_table);

    // The lambda keeps its own copy of i, because it runs long after the loop has ended. One index
    // serves both arrays, so the actions and kCodingRules must list the rules in the same order.
    for (std::size_t i = 0; i < menus.codingRules.size(); ++i)
        connect(menus.codingRules[i], &QAction::triggered, this,
                [this, i] { apply_coding_rule(kCodingRules[i]); });
    connect(menus.addAllCodes, &QAction::triggered, this, &WinGUI::add_all_codes);

    connect(menus.deploy, &QAction::triggered, this, &WinGUI::deploy_rime);
    connect(menus.keepAllEntries, &QAction::triggered, this, &WinGUI::set_keep_all_entries);
    // The toggled signal also fires when code changes the check mark, while triggered, used for
    // the entry above, fires only when the action is activated.
    connect(menus.deployAfterSave, &QAction::toggled, m_settings, &AppSettings::setDeployAfterSave);

    connect(menus.contextEdit, &QAction::triggered, this, &WinGUI::edit_phrase);
    connect(menus.contextCopy, &QAction::triggered, this, &WinGUI::copy_phrase);
    connect(menus.contextDelete, &QAction::triggered, this, &WinGUI::delete_phrase);
}

void WinGUI::init_rime()
{
    m_rime = new RimeStatus(m_environment.rime.platform, m_environment.rime.deployTimeLimit,
                            m_notices, this);
    connect(m_rime, &RimeStatus::enableRequested, this, &WinGUI::enable_current_file_in_schema);
    connect(m_rime, &RimeStatus::openTableRequested, this, &WinGUI::open_rime_phrase_table);
    // A finished deployment may change what the schema loads, so the check runs again.
    connect(m_rime, &RimeStatus::deploySucceeded, this, &WinGUI::check_rime_schema);
}

void WinGUI::show_notice(const QString& text, int timeoutMs)
{
    m_notices->showNotice(text, timeoutMs);
}

} // namespace tovalune
