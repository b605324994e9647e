// The menu bar and the status bar. The buttons stay as they are; the menus give the same
// commands their usual shortcuts and hold what has no button.

#include "app/win_gui.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace tovalune {

void WinGUI::init_menus()
{
    QMenuBar* bar = menuBar();
    m_fileMenu = bar->addMenu(QStringLiteral("文件(&F)"));
    m_fileMenu->setObjectName(QStringLiteral("file_menu"));
    m_editMenu = bar->addMenu(QStringLiteral("编辑(&E)"));
    m_editMenu->setObjectName(QStringLiteral("edit_menu"));
    m_rimeMenu = bar->addMenu(QStringLiteral("Rime(&R)"));
    m_rimeMenu->setObjectName(QStringLiteral("rime_menu"));
    m_settingsMenu = bar->addMenu(QStringLiteral("设置(&S)"));
    m_settingsMenu->setObjectName(QStringLiteral("settings_menu"));

    const auto addFileAction = [this](const QString& text, const QString& name,
                                      const QKeySequence& keys, void (WinGUI::*command)()) {
        QAction* action = m_fileMenu->addAction(text, this, command);
        action->setObjectName(name);
        action->setShortcut(keys);
        return action;
    };
    addFileAction(QStringLiteral("导入"), QStringLiteral("import_action"), QKeySequence::Open,
                  &WinGUI::import_phrases);
    addFileAction(QStringLiteral("保存"), QStringLiteral("save_action"), QKeySequence::Save,
                  &WinGUI::save_phrases);
    addFileAction(QStringLiteral("另存为"), QStringLiteral("save_as_action"),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &WinGUI::save_as_phrases);
    addFileAction(QStringLiteral("恢复备份…"), QStringLiteral("restore_backup_action"),
                  QKeySequence(), &WinGUI::choose_backup);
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
    connect(m_keepAllAction, &QAction::triggered, this, &WinGUI::set_keep_all_entries);
    load_keep_all_entries();

    init_edit_menu();
    statusBar()->setObjectName(QStringLiteral("status_bar"));
    init_rime_menus();
    init_file_watch();
    init_check();
}

void WinGUI::show_notice(const QString& text, int timeoutMs)
{
    statusBar()->showMessage(text, timeoutMs);
}

} // namespace tovalune
