// Organize: the command behind "一键整理".

#include "app/list/numbered_list.h"
#include "app/list/phrase_list_model.h"
#include "app/window/win_gui.h"
#include "base/app_logging.h"
#include "base/failure.h"
#include "phrases/organize.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QThread>

#include <memory>
#include <utility>
#include <vector>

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
class InputHold final : public QObject {
public:
    InputHold() = default;
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    ~InputHold() override
    {
        for (auto& [receiver, event] : m_held) {
            if (receiver)
                QCoreApplication::postEvent(receiver, event.release());
        }
    }

    void showPendingRedraws()
    {
        QCoreApplication* application = QCoreApplication::instance();
        application->installEventFilter(this);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        application->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isUserInput(event->type()))
            return false;
        m_held.emplace_back(QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone()));
        return true;
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};

} // namespace

void WinGUI::sort_by_content()
{
    InputHold input;
    try {
        const qsizetype before = phrases.size();
        const CleanupMode mode = cleanup_mode();
        const bool changed = m_document->change(
            QStringLiteral("整理"),
            [&](PhraseDocument::Edit& edit) {
                m_document->beginCleanup(QStringLiteral("整理时"));
                edit.rebuild([mode](PhraseLines& lines) { return groupByText(lines, mode); });
                // The grouped lines as stored, with the old numbering beside them for a
                // moment.
                m_numberedList->showLinesAsStored();
                input.showPendingRedraws();
                QThread::msleep(100);
                m_countLabel->setText(
                    QStringLiteral("共 %1 条短语 - 整理完成").arg(phrases.size()));
                show_status(true);
            },
            PhraseDocument::SaveWhen::Now);
        if (!changed)
            return;
        logging::info(QStringLiteral("整理短语：原 %1 条，整理后 %2 条，已清空行")
                          .arg(QString::number(before), QString::number(phrases.size())));
        update_listbox();
        input.showPendingRedraws();
    } catch (const std::exception& failure) {
        m_document->dropCleanupBaseline();
        report_failure(QStringLiteral("整理失败：%1").arg(describeFailure(failure)));
    }
}

} // namespace tovalune
