#include "app/widgets/input_hold.h"

#include <QCoreApplication>
#include <QEvent>

namespace tovalune {

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// Lets the grouped list reach the screen while no other command can start inside this
// one. ExcludeUserInputEvents leaves the window system's clicks and keys queued, but
// input that arrives as a posted event would still be delivered; such events are held
// here and posted again when Organize is over, so the user's click is late, not lost.
} // namespace

InputHold::~InputHold()
{
    for (auto& [receiver, event] : m_held) {
        if (receiver)
            QCoreApplication::postEvent(receiver, event.release());
    }
}

void InputHold::showPendingRedraws()
{
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    application->removeEventFilter(this);
}

bool InputHold::eventFilter(QObject* watched, QEvent* event)
{
    if (!isUserInput(event->type()))
        return false;
    m_held.emplace_back(QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone()));
    return true;
}

} // namespace tovalune
