#pragma once

// The notices of the window: the latest passing notice in the status bar, the states that
// hold until they change (the file changed on disk, what Rime makes of the file, what a
// save drops) in the message bar above the list, and the history of both, at the status
// bar's end. A passing notice fits its place or is elided with the whole text as its
// tool tip; nothing is drawn over anything else.

#include "app/status/message_bar.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QTimer;
class QToolButton;

namespace tovalune {

class ElidedLabel;

class StatusNotices : public QWidget {
    Q_OBJECT
public:
    // A button of a state; `objectName` lets tests and the window find it.
    using Action = MessageBar::Action;

    explicit StatusNotices(QWidget* parent = nullptr);

    // Where the states are shown: the window places it above the list.
    MessageBar* messageBar() const { return m_bar; }

    // A passing notice: shown until the next one, or for `timeoutMs` when given, and kept
    // in the history.
    void showNotice(const QString& text, int timeoutMs = 0);
    void clearNotice();
    QString currentNotice() const;

    // A state named `key` stays in view, with the buttons named in `actions`, until it is
    // set again, cleared, or closed by the user. Its label's object name is "{key}_label".
    void setState(const QString& key, const QString& text, const QStringList& actions = {});
    void clearState(const QString& key);
    // A button that a state may show; `action.objectName` names it in setState.
    void addStateAction(const QString& key, const Action& action);
    // A state that stays until the user has read it: its 知道了 button (object name
    // "{key}_dismiss") clears it.
    void setUntilRead(const QString& key, const QString& text);
    // The state's text, empty when it is not shown.
    QString stateText(const QString& key) const;
    // "正在保存…" beside the notice while a save's write is under way.
    void setSaving(bool saving);

    // The notices and states shown so far, oldest first, each with its time ("HH:mm:ss 文字").
    QStringList history() const { return m_history; }

Q_SIGNALS:
    void historyChanged();

private:
    void remember(const QString& text);
    void showHistory();

    ElidedLabel* m_notice = nullptr;
    QLabel* m_saving = nullptr;
    QTimer* m_timeout = nullptr;
    MessageBar* m_bar = nullptr;
    QToolButton* m_historyButton = nullptr;
    QStringList m_history;
    QPointer<QDialog> m_historyDialog;
};

// A one-line plain-text label that elides its text at the end when it does not fit; the
// whole text is its tool tip then. It asks for no more width than it is given, and
// text() stays the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setText(const QString& text);
    // Whether the text is shown cut short.
    bool isElided() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();
};

} // namespace tovalune
