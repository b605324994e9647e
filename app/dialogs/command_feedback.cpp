/*
 * Passes a command's messages to the dialogs and its mark to whoever listens to the signals,
 * choosing the box's parent anew for each message.
 */
#include "app/dialogs/command_feedback.h"

#include "base/app_logging.h"

#include <QWidget>

namespace tovalune {

CommandFeedback::CommandFeedback(UserDialogs& dialogs, QWidget* window, QObject* parent)
    : QObject(parent)
    , m_dialogs(dialogs)
    , m_window(window)
{
}

QWidget* CommandFeedback::dialogParent() const
{
    // The guarded pointer turns null when the window is destroyed, so a late message gets no
    // parent instead of a dangling one.
    return m_window && m_window->isVisible() ? m_window.data() : nullptr;
}

void CommandFeedback::message(MessageKind kind, const QString& text) const
{
    m_dialogs.showMessage(dialogParent(), kind, text);
}

void CommandFeedback::failure(const QString& message, bool mark)
{
    // Logged first, because the box returns only once the user has closed it; the mark follows
    // after that.
    logging::error(message);
    this->message(MessageKind::Error, message);
    if (mark)
        Q_EMIT marked(false);
}

} // namespace tovalune
