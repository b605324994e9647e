#pragma once

// Every modal message box and file dialog of the main window goes through this
// interface, so tests can answer them without a screen.

#include <QString>
#include <QStringList>

class QWidget;

namespace tovalune {

enum class MessageKind {
    Error,       // titled "错误"
    Warning,     // titled "警告"
    Information, // titled "成功"
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // Shows a modal message box and returns once the user has closed it. `parent` is
    // null while the main window is not shown yet.
    virtual void showMessage(QWidget* parent, MessageKind kind, const QString& text) = 0;

    // Modal native file dialogs; an empty result means cancelled. `filters` are Qt name
    // filters such as "Text files (*.txt)".
    virtual QString getOpenFileName(QWidget* parent, const QStringList& filters) = 0;
    virtual QString getSaveFileName(QWidget* parent, const QStringList& filters,
                                    const QString& defaultSuffix) = 0;

    // A modal list to pick one of `items` from: the index chosen, or -1 when cancelled.
    virtual int chooseItem(QWidget* parent, const QString& title, const QString& label,
                           const QStringList& items) = 0;
};

// The real dialogs: QMessageBox and QFileDialog.
class WidgetDialogs final : public UserDialogs {
public:
    void showMessage(QWidget* parent, MessageKind kind, const QString& text) override;
    QString getOpenFileName(QWidget* parent, const QStringList& filters) override;
    QString getSaveFileName(QWidget* parent, const QStringList& filters,
                            const QString& defaultSuffix) override;
    int chooseItem(QWidget* parent, const QString& title, const QString& label,
                   const QStringList& items) override;
};

} // namespace tovalune
