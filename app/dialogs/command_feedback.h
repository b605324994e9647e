#pragma once

// How a command speaks to the user: its modal message boxes (through UserDialogs, so that
// tests answer them), its failures (logged at error level, shown, and marked with the red
// ✗), the status mark, and the notices that must not interrupt work. The commands of every
// room share one; the window shows the mark and the notices where they belong.

#include "app/dialogs/user_dialogs.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace tovalune {

class CommandFeedback : public QObject {
    Q_OBJECT
public:
    // Message boxes are modal to `window` once it is shown.
    CommandFeedback(UserDialogs& dialogs, QWidget* window, QObject* parent = nullptr);

    UserDialogs& dialogs() const { return m_dialogs; }
    // The parent of a modal dialog: the window while it is shown, else none.
    QWidget* dialogParent() const;

    void message(MessageKind kind, const QString& text) const;
    // A command's failure: logged at error level and shown in the error box; with `mark`
    // the red ✗ too.
    void failure(const QString& message, bool mark = true);
    void notice(const QString& text) { Q_EMIT noticed(text); }
    void mark(bool success) { Q_EMIT marked(success); }

Q_SIGNALS:
    void noticed(const QString& text);
    void marked(bool success);

private:
    UserDialogs& m_dialogs;
    QPointer<QWidget> m_window;
};

} // namespace tovalune
