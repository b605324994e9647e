/*
 * Emits pasteRequested before a paste reaches either text widget: the text box does so where
 * content is inserted, the line edit at its shortcut and its menu.
 */
#include "app/editor_widgets.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace tovalune {

QString PhraseTextBox::text() const
{
    // toRawText keeps no-break spaces that toPlainText would turn into plain ones; the
    // document separates its blocks with U+2029.
    QString raw = document()->toRawText();
    // Each separator becomes one LF, so the length and the character positions stay the same.
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

void PhraseTextBox::insertFromMimeData(const QMimeData* source)
{
    Q_EMIT pasteRequested();
    QPlainTextEdit::insertFromMimeData(source);
}

void FieldLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste))
        Q_EMIT pasteRequested();
    QLineEdit::keyPressEvent(event);
}

void FieldLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : menu->actions()) {
        if (action->objectName() == u"edit-paste") {
            // The menu's own connection is cut first; with both in place one click would paste
            // twice, the first time before the signal.
            disconnect(action, &QAction::triggered, this, nullptr);
            connect(action, &QAction::triggered, this, [this] {
                Q_EMIT pasteRequested();
                paste();
            });
        }
    }
    menu->popup(event->globalPos());
}

} // namespace tovalune
