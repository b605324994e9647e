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

    // The content with line breaks as LF. A stored text's U+2029 joiners become line
    // breaks when it is shown, so they read back as LF too.
    QString text() const;

Q_SIGNALS:
    void pasteRequested();

protected:
    void insertFromMimeData(const QMimeData* source) override;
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
