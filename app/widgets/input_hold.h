#pragma once

// Lets what a command just changed reach the screen while no other command can start
// inside it. ExcludeUserInputEvents leaves the window system's clicks and keys queued, but
// input that arrives as a posted event would still be delivered; such events are held
// here and posted again when the hold ends, so the user's click is late, not lost.

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

namespace tovalune {

class InputHold final : public QObject {
public:
    InputHold() = default;
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;
    // Posts the held input again.
    ~InputHold() override;

    // Handles the pending events but the user's input.
    void showPendingRedraws();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};

} // namespace tovalune
