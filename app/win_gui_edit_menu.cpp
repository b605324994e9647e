// 编辑: undo and redo, find, and the commands on the selected row, each with its keys.

#include "app/numbered_list.h"
#include "app/win_gui.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTableView>
#include <QUndoStack>

namespace tovalune {

void WinGUI::init_edit_menu()
{
    QUndoStack* history = m_document->undoStack();
    // The texts name what would be undone or redone: "撤销 删除".
    QAction* undo = history->createUndoAction(this, QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("undo_action"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = history->createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("redo_action"));
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    m_editMenu->addAction(undo);
    m_editMenu->addAction(redo);
    m_editMenu->addSeparator();

    QAction* find =
        m_editMenu->addAction(QStringLiteral("查找"), m_numberedList, &NumberedList::focusFindBox);
    find->setObjectName(QStringLiteral("find_action"));
    find->setShortcut(QKeySequence::Find);
    m_editMenu->addSeparator();

    // Keys that mean something else in a text field (Enter, Delete) act on the list
    // only while it has the focus; the others work wherever the focus is.
    QTableView* list = m_numberedList->phraseView();
    const auto addRowAction = [&](const QString& text, const QString& name,
                                  const QList<QKeySequence>& keys, void (WinGUI::*command)(),
                                  bool onlyInList) {
        QAction* action = m_editMenu->addAction(text, this, command);
        action->setObjectName(name);
        action->setShortcuts(keys);
        if (onlyInList) {
            action->setShortcutContext(Qt::WidgetShortcut);
            list->addAction(action);
        }
        return action;
    };
    addRowAction(
        QStringLiteral("编辑"), QStringLiteral("edit_row_action"),
        {QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
        &WinGUI::edit_phrase, true);
    addRowAction(QStringLiteral("复制"), QStringLiteral("copy_row_action"),
                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}, &WinGUI::copy_phrase, false);
    addRowAction(QStringLiteral("删除"), QStringLiteral("delete_row_action"),
                 {QKeySequence(QKeySequence::Delete)}, &WinGUI::delete_phrase, true);
    addRowAction(QStringLiteral("确认修改"), QStringLiteral("confirm_action"),
                 {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
                 &WinGUI::confirm_edit, false);
}

} // namespace tovalune
