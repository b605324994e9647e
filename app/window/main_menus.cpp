/*
 * Builds the menus and their actions in one pass, then ties three ticks to the stored settings.
 * Construction gives the actions their texts, names and keys but connects them to no command,
 * apart from undo and redo, which the undo stack drives. Menus and actions belong to their Qt
 * parents, so the struct's pointers are valid only while the window lives. followSettings comes
 * after construction, because it works on actions made there.
 */
#include "app/window/main_menus.h"

#include "app/settings/app_settings.h"

#include "app/editor/editor_pane.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QUndoStack>

namespace tovalune {

namespace {

// The menu owns the new action. Without `keys` the list is empty and the action has no shortcut.
QAction* addAction(QMenu* menu, const QString& text, const QString& name,
                   const QList<QKeySequence>& keys = {})
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    action->setShortcuts(keys);
    return action;
}

} // namespace

MainMenus::MainMenus(QMainWindow* window, QUndoStack* undoStack, QWidget* phraseList)
{
    QMenuBar* bar = window->menuBar();
    fileMenu = bar->addMenu(QStringLiteral("文件(&F)"));
    fileMenu->setObjectName(QStringLiteral("file_menu"));
    editMenu = bar->addMenu(QStringLiteral("编辑(&E)"));
    editMenu->setObjectName(QStringLiteral("edit_menu"));
    codingMenu = bar->addMenu(QStringLiteral("编码(&C)"));
    codingMenu->setObjectName(QStringLiteral("coding_menu"));
    rimeMenu = bar->addMenu(QStringLiteral("Rime(&R)"));
    rimeMenu->setObjectName(QStringLiteral("rime_menu"));
    settingsMenu = bar->addMenu(QStringLiteral("设置(&S)"));
    settingsMenu->setObjectName(QStringLiteral("settings_menu"));

    importFile = addAction(fileMenu, QStringLiteral("导入"), QStringLiteral("import_action"),
                           {QKeySequence::Open});
    // Beside Import, which it resembles.
    openRimeTable = addAction(fileMenu, QStringLiteral("打开 Rime 短语表…"),
                              QStringLiteral("open_rime_table_action"));
    save = addAction(fileMenu, QStringLiteral("保存"), QStringLiteral("save_action"),
                     {QKeySequence::Save});
    saveAs = addAction(fileMenu, QStringLiteral("另存为"), QStringLiteral("save_as_action"),
                       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    restoreBackup =
        addAction(fileMenu, QStringLiteral("恢复备份…"), QStringLiteral("restore_backup_action"));
    mergeImport =
        addAction(fileMenu, QStringLiteral("合并导入…"), QStringLiteral("merge_import_action"));
    mergeFromOtherComputer = addAction(fileMenu, QStringLiteral("从其他电脑合并…"),
                                       QStringLiteral("merge_other_computer_action"));
    exportFile = addAction(fileMenu, QStringLiteral("导出为…"), QStringLiteral("export_action"));
    fileMenu->addSeparator();
    // Ctrl+Q closes the window like its close button, wherever the focus is.
    quit = addAction(fileMenu, QStringLiteral("退出"), QStringLiteral("quit_action"),
                     {QKeySequence(Qt::CTRL | Qt::Key_Q)});
    quit->setShortcutContext(Qt::ApplicationShortcut);

    // The texts name what would be undone or redone: "撤销 删除".
    undo = undoStack->createUndoAction(window, QStringLiteral("撤销"));
    // The stack creates these two actions and keeps their texts and enabled state current, so
    // their names and keys are set here instead of through addAction.
    undo->setObjectName(QStringLiteral("undo_action"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo = undoStack->createRedoAction(window, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("redo_action"));
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // The window is their parent, so they appear in the menu only by being added to it.
    editMenu->addAction(undo);
    editMenu->addAction(redo);
    editMenu->addSeparator();
    find = addAction(editMenu, QStringLiteral("查找"), QStringLiteral("find_action"),
                     {QKeySequence::Find});
    editMenu->addSeparator();
    // Keys that mean something else in a text field (Enter, Delete) act on the list only
    // while it has the focus; the others work wherever the focus is.
    const auto onlyInList = [phraseList](QAction* action) {
        // A WidgetShortcut works only while a widget the action was added to has the focus. Adding
        // the action to the list as well as the menu gives it that widget; without this the keys
        // would do nothing in the list. The menu stays the owner.
        action->setShortcutContext(Qt::WidgetShortcut);
        phraseList->addAction(action);
        return action;
    };
    // Qt tells the main Return key from Enter on the keypad, so both are listed; confirm does the
    // same with Ctrl.
    editRow = onlyInList(addAction(
        editMenu, QStringLiteral("编辑"), QStringLiteral("edit_row_action"),
        {QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}));
    // With Shift in the key, Ctrl+C stays free for copying text in a field, so this one need not
    // be limited to the list.
    copyRow = addAction(editMenu, QStringLiteral("复制"), QStringLiteral("copy_row_action"),
                        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)});
    deleteRow =
        onlyInList(addAction(editMenu, QStringLiteral("删除"), QStringLiteral("delete_row_action"),
                             {QKeySequence(QKeySequence::Delete)}));
    confirm = addAction(
        editMenu, QStringLiteral("确认修改"), QStringLiteral("confirm_action"),
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    editMenu->addSeparator();
    checkTable =
        addAction(editMenu, QStringLiteral("检查短语表…"), QStringLiteral("check_table_action"));

    // The coding buttons stay out of the keyboard focus; these keys reach them from
    // wherever the focus is.
    const char16_t* const codingNames[] = {
        u"rule_2chars_action", u"rule_3chars_action",   u"rule_4chars_first_action",
        u"rule_4chars_action", u"rule_123chars_action",
    };
    // A rule's label and object name share one index, so codingNames must follow the order of
    // kCodingRuleLabels and have an entry for each rule. The key comes from the index too: i = 0
    // gives Key_1 and so Alt+1, i = 4 gives Key_5 and so Alt+5. Past nine rules the sum would
    // leave the digit keys.
    for (std::size_t i = 0; i < codingRules.size(); ++i) {
        codingRules[i] = addAction(codingMenu, QString::fromUtf16(kCodingRuleLabels[i]),
                                   QString::fromUtf16(codingNames[i]),
                                   {QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + int(i)))});
        codingRules[i]->setShortcutContext(Qt::WindowShortcut);
    }
    codingMenu->addSeparator();
    addAllCodes = addAction(codingMenu, QStringLiteral("添加本条所有键码"),
                            QStringLiteral("add_all_codes_action"));

    deploy = addAction(rimeMenu, QStringLiteral("部署"), QStringLiteral("deploy_action"));
    // Rime's own 同步用户数据 copies every user file; this copies the phrase table alone.
    syncNow =
        addAction(rimeMenu, QStringLiteral("同步到同步文件夹"), QStringLiteral("sync_now_action"));

    keepAllEntries = addAction(settingsMenu, QStringLiteral("保留同码多词"),
                               QStringLiteral("keep_all_entries_action"));
    keepAllEntries->setCheckable(true);
    keepAllEntries->setToolTip(
        QStringLiteral("保存时保留 Rime 读到的每个条目：无权重的行和同一编码的多个词"));
    deployAfterSave = addAction(settingsMenu, QStringLiteral("保存后自动部署"),
                                QStringLiteral("deploy_after_save_action"));
    deployAfterSave->setCheckable(true);
    syncAfterSave = addAction(settingsMenu, QStringLiteral("保存后同步到同步文件夹"),
                              QStringLiteral("sync_after_save_action"));
    syncAfterSave->setCheckable(true);
    syncAfterSave->setToolTip(QStringLiteral(
        "每次保存后把短语表复制到 Rime 同步文件夹中本机的文件夹，如同 Rime 的同步用户数据"));

    // These actions are separate from the Edit menu's and have no keys, so each needs its own
    // connection to a command.
    contextMenu = new QMenu(window);
    contextMenu->setObjectName(QStringLiteral("context_menu"));
    contextEdit = contextMenu->addAction(QStringLiteral("编辑"));
    contextCopy = contextMenu->addAction(QStringLiteral("复制"));
    contextDelete = contextMenu->addAction(QStringLiteral("删除"));
}

// Call this once: a second call would repeat the connections and store each tick twice. The order
// is load, show, connect, so the first show reads loaded values before a tick can reach a setter.
void MainMenus::followSettings(AppSettings* settings)
{
    // Runs once below and again at each change of the settings. It keeps `this`, so the struct
    // must stay at its address while the settings and the keepAllEntries action live.
    const auto show = [this, settings] {
        // setChecked emits toggled when the tick changes, which would send the shown value back to
        // a setter. Each blocker holds from its line to the end of the lambda.
        const QSignalBlocker quietKeep(keepAllEntries);
        keepAllEntries->setChecked(settings->keepAllEntries());
        const QSignalBlocker quietDeploy(deployAfterSave);
        deployAfterSave->setChecked(settings->deployAfterSave());
        const QSignalBlocker quietSync(syncAfterSave);
        syncAfterSave->setChecked(settings->syncAfterSave());
    };
    settings->loadKeepAllEntries();
    settings->loadDeployAfterSave();
    settings->loadSyncAfterSave();
    show();
    QObject::connect(settings, &AppSettings::changed, keepAllEntries, show);
    // triggered comes from activating the action and not from setChecked. The two connections
    // below use toggled, which setChecked does emit, so they depend on the blockers in show.
    QObject::connect(keepAllEntries, &QAction::triggered, settings,
                     &AppSettings::setKeepAllEntries);
    QObject::connect(deployAfterSave, &QAction::toggled, settings,
                     &AppSettings::setDeployAfterSave);
    QObject::connect(syncAfterSave, &QAction::toggled, settings, &AppSettings::setSyncAfterSave);
}

} // namespace tovalune
