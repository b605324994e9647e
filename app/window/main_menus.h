#pragma once

// The menu bar's menus, the phrase list's context menu, and every action in them, each
// with its text, object name and keys, made in one place. The window connects the
// actions to its commands; the menus give the buttons' commands their usual keys and
// hold what has no button. The 设置 menu's ticks are the settings' own.

#include <array>

class QAction;
class QMainWindow;
class QMenu;
class QUndoStack;
class QWidget;

namespace tovalune {

class AppSettings;

struct MainMenus {
    // Fills the menu bar of `window`. The undo and redo actions are `undoStack`'s; the row
    // actions whose keys mean something else in a text field (Enter, Delete) are added to
    // `phraseList` and act only while it has the focus.
    MainMenus(QMainWindow* window, QUndoStack* undoStack, QWidget* phraseList);

    // The 设置 menu's ticks show the stored values (showing them stores nothing), follow
    // every change of them, and store the user's ticks.
    void followSettings(AppSettings* settings);

    QMenu* fileMenu = nullptr;
    QMenu* editMenu = nullptr;
    QMenu* codingMenu = nullptr;
    QMenu* rimeMenu = nullptr;
    QMenu* settingsMenu = nullptr;
    QMenu* contextMenu = nullptr;

    // 文件
    QAction* importFile = nullptr;
    QAction* openRimeTable = nullptr;
    QAction* save = nullptr;
    QAction* saveAs = nullptr;
    QAction* restoreBackup = nullptr;
    QAction* mergeImport = nullptr;
    QAction* mergeFromOtherComputer = nullptr;
    QAction* syncNow = nullptr;
    QAction* exportFile = nullptr;
    QAction* quit = nullptr;
    // 编辑
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    QAction* find = nullptr;
    QAction* editRow = nullptr;
    QAction* copyRow = nullptr;
    QAction* deleteRow = nullptr;
    QAction* confirm = nullptr;
    QAction* checkTable = nullptr;
    // 编码: the coding rules in the order of kCodingRules, with Alt+1 … Alt+5.
    std::array<QAction*, 5> codingRules = {};
    QAction* addAllCodes = nullptr;
    // Rime
    QAction* deploy = nullptr;
    // 设置
    QAction* keepAllEntries = nullptr;
    QAction* deployAfterSave = nullptr;
    QAction* syncAfterSave = nullptr;
    // The phrase list's context menu.
    QAction* contextEdit = nullptr;
    QAction* contextCopy = nullptr;
    QAction* contextDelete = nullptr;
};

} // namespace tovalune
