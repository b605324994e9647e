#include "app/widgets/editor_widgets.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace tovalune {

QString PhraseTextBox::text() const
{
    // toRawText keeps what toPlainText would change: no-break spaces (made plain) and
    // line separators (made LF). The document separates its paragraphs, the user's line
    // breaks, with U+2029; the joiners of a stored text are line separators inside one.
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    raw.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
    return raw;
}

void PhraseTextBox::setStoredText(const QString& stored)
{
    QString shown = stored;
    shown.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
    setPlainText(shown);
}

void PhraseTextBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers().testFlag(Qt::ShiftModifier)) {
        textCursor().insertBlock();
        ensureCursorVisible();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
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
