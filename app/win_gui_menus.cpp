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
    m_fileMenu->addSeparator();
    // Ctrl+Q closes the window like its close button, wherever the focus is.
    QAction* quit = m_fileMenu->addAction(QStringLiteral("退出"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("quit_action"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);

    init_edit_menu();
    statusBar()->setObjectName(QStringLiteral("status_bar"));
}

void WinGUI::show_notice(const QString& text, int timeoutMs)
{
    statusBar()->showMessage(text, timeoutMs);
}

} // namespace tovalune
