#pragma once

// The bar above the list for notices that last and ask for an answer: what a save dropped
// or will drop, the file changed on disk, a schema that does not load the file, a
// setting that cannot be used. Each message is a row of its own with its whole text
// wrapped, its buttons and a close button; the bar takes no room while it holds none.

#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tovalune {

class MessageBar final : public QWidget {
    Q_OBJECT
public:
    // A button of a message; `objectName` lets tests and the window find it.
    struct Action {
        QString text;
        QString objectName;
        std::function<void()> run;
    };

    explicit MessageBar(QWidget* parent = nullptr);

    // A button that the message `key` may show; messages stand in the order their first
    // button or text came.
    void addAction(const QString& key, const Action& action);
    // Shows the message `key` with the buttons named in `actions` until it is shown again,
    // cleared, or closed by the user. Its text's object name is "{key}_label", its close
    // button's "{key}_close".
    void showMessage(const QString& key, const QString& text, const QStringList& actions);
    void clearMessage(const QString& key);
    // The message's text, empty when it is not shown.
    QString messageText(const QString& key) const;

private:
    struct Row {
        QFrame* frame = nullptr;
        QLabel* label = nullptr;
        QHBoxLayout* buttons = nullptr;
        std::map<QString, QPushButton*> actionButtons;
    };
    Row& row(const QString& key);
    // The bar is shown while it holds a message.
    void updateVisibility();

    QVBoxLayout* m_rows = nullptr;
    std::map<QString, Row> m_rowsByKey;
};

} // namespace tovalune
