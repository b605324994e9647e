#pragma once

// The editor's text widgets announce a paste before the pasted text goes in, so the
// weight auto-fill can run at that moment as well as on the key release after it.

#include <QLineEdit>
#include <QPlainTextEdit>

namespace tovalune {

class PhraseTextBox final : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

    // The content: line breaks the user typed read as LF; the joiners of a stored text
    // loaded with setStoredText read back as U+2029, so formatting it again keeps the
    // indentation it was stored with.
    QString text() const;

    // Shows a text as stored in the table: its U+2029 joiners start new lines on screen
    // but stay joiners (line separators inside one paragraph), not typed line breaks.
    void setStoredText(const QString& stored);

Q_SIGNALS:
    void pasteRequested();

protected:
    void insertFromMimeData(const QMimeData* source) override;
    // Shift+Enter breaks the line like Enter: a line the user types is a line of the
    // phrase, never a stored joiner.
    void keyPressEvent(QKeyEvent* event) override;
};

class FieldLineEdit final : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

Q_SIGNALS:
    void pasteRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

} // namespace tovalune
