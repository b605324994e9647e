// The menu bar and the status bar. The buttons stay as they are; the menus give the same
// commands their usual shortcuts and hold what has no button.

#include "app/status_notices.h"
#include "app/win_gui.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace tovalune {

// Creates the menu bar and the status bar, and gives the commands behind the buttons a second way
// in through menu entries and shortcuts. init_menus makes all five menus first, fills the file and
// settings menus itself and leaves the others to separate init methods. Those run in a fixed
// order, since init_rime_menus looks up an action of the file menu and registers its buttons with
// m_notices. Later messages from any command reach the status bar through show_notice.
void WinGUI::init_menus()
{
    QMenuBar* bar = menuBar();
    m_fileMenu = bar->addMenu(QStringLiteral("文件(&F)"));
    m_fileMenu->setObjectName(QStringLiteral("file_menu"));
    m_editMenu = bar->addMenu(QStringLiteral("编辑(&E)"));
    m_editMenu->setObjectName(QStringLiteral("edit_menu"));
    m_codingMenu = bar->addMenu(QStringLiteral("编码(&C)"));
    m_codingMenu->setObjectName(QStringLiteral("coding_menu"));
    m_rimeMenu = bar->addMenu(QStringLiteral("Rime(&R)"));
    m_rimeMenu->setObjectName(QStringLiteral("rime_menu"));
    m_settingsMenu = bar->addMenu(QStringLiteral("设置(&S)"));
    m_settingsMenu->setObjectName(QStringLiteral("settings_menu"));

    const auto addFileAction = [this](const QString& text, const QString& name,
                                      const QKeySequence& keys, void (WinGUI::*command)()) {
        QAction* action = m_fileMenu->addAction(text, this, command);
        // The name also serves as a key: init_rime_menus finds save_action by it to place its own
        // entry.
        action->setObjectName(name);
        action->setShortcut(keys);
        return action;
    };
    addFileAction(QStringLiteral("导入"), QStringLiteral("import_action"), QKeySequence::Open,
                  &WinGUI::import_phrases);
    addFileAction(QStringLiteral("保存"), QStringLiteral("save_action"), QKeySequence::Save,
                  &WinGUI::save_phrases);
    // Spelled out as keys because Qt's standard SaveAs binding is empty on some platforms.
    addFileAction(QStringLiteral("另存为"), QStringLiteral("save_as_action"),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &WinGUI::save_as_phrases);
    // An empty key sequence leaves the action without a shortcut, here and in the two entries
    // below.
    addFileAction(QStringLiteral("恢复备份…"), QStringLiteral("restore_backup_action"),
                  QKeySequence(), &WinGUI::choose_backup);
    addFileAction(QStringLiteral("合并导入…"), QStringLiteral("merge_import_action"),
                  QKeySequence(), &WinGUI::merge_import);
    addFileAction(QStringLiteral("导出为…"), QStringLiteral("export_action"), QKeySequence(),
                  &WinGUI::export_phrases);
    m_fileMenu->addSeparator();
    // Ctrl+Q closes the window like its close button, wherever the focus is.
    QAction* quit = m_fileMenu->addAction(QStringLiteral("退出"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("quit_action"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);

    m_keepAllAction = m_settingsMenu->addAction(QStringLiteral("保留同码多词"));
    m_keepAllAction->setObjectName(QStringLiteral("keep_all_entries_action"));
    m_keepAllAction->setCheckable(true);
    m_keepAllAction->setToolTip(
        QStringLiteral("保存时保留 Rime 读到的每个条目：无权重的行和同一编码的多个词"));
    // triggered fires on a user's choice but not on setChecked, so setting the check mark from
    // code does not run set_keep_all_entries.
    connect(m_keepAllAction, &QAction::triggered, this, &WinGUI::set_keep_all_entries);
    load_keep_all_entries();

    init_coding_menu();
    init_edit_menu();
    statusBar()->setObjectName(QStringLiteral("status_bar"));
    // One widget holds everything the status bar shows, so that nothing is drawn over
    // anything else.
    m_notices = new StatusNotices(statusBar());
    // The stretch of 1 gives the notices the whole width of the bar.
    statusBar()->addWidget(m_notices, 1);
    init_cleanup_notices();
    // Needs the file and settings menus, save_action and m_notices, so it cannot move above any of
    // them.
    init_rime_menus();
    init_document();
    init_check();
}

// Offers the same five rules in the same order as the button row of init_right_frame. Each place
// has its own table, so a new rule needs an entry in both.
void WinGUI::init_coding_menu()
{
    // The coding buttons stay out of the keyboard focus; these keys reach them from
    // wherever the focus is.
    const struct {
        const char16_t* label;
        const char16_t* name;
        std::optional<QString> (WinGUI::*rule)();
    } rules[] = {
        {u"识别头2字4键", u"rule_2chars_action", &WinGUI::auto_recognize_2chars},
        {u"识别头3字6键", u"rule_3chars_action", &WinGUI::auto_recognize_3chars},
        {u"识别头4字4键", u"rule_4chars_first_action", &WinGUI::auto_recognize_4chars_first},
        {u"识别头4字8键", u"rule_4chars_action", &WinGUI::auto_recognize_4chars},
        {u"识别123码6键", u"rule_123chars_action", &WinGUI::auto_recognize_123chars},
    };
    // Counts up through Qt's consecutive digit keys, which gives the five rules Alt+1 to Alt+5. A
    // tenth entry would run past Key_9 to a key that is no digit.
    int key = Qt::Key_1;
    for (const auto& rule : rules) {
        // The lambda holds its own copy of the member pointer because the rules array ends with
        // this method.
        QAction* action =
            m_codingMenu->addAction(QString::fromUtf16(rule.label), this,
                                    [this, command = rule.rule] { (this->*command)(); });
        action->setObjectName(QString::fromUtf16(rule.name));
        action->setShortcut(QKeySequence(Qt::ALT | Qt::Key(key++)));
        action->setShortcutContext(Qt::WindowShortcut);
    }
    m_codingMenu->addSeparator();
    QAction* addAll =
        m_codingMenu->addAction(QStringLiteral("添加本条所有键码"), this, &WinGUI::add_all_codes);
    addAll->setObjectName(QStringLiteral("add_all_codes_action"));
}

// Dereferences m_notices, which init_menus creates, and is therefore usable only after that point.
// Saving and deployment both report through it.
void WinGUI::show_notice(const QString& text, int timeoutMs)
{
    m_notices->showNotice(text, timeoutMs);
}

} // namespace tovalune
