/*
 * Declares the Qt widget implementation of the UserDialogs interface, through which the window
 * asks its questions without naming a dialog class. It adds no data members, and each call returns
 * once the user has answered.
 */
#pragma once

#include "app/dialogs/user_dialogs.h"

namespace tovalune {

// The real dialogs: QMessageBox and QFileDialog.
class WidgetDialogs final : public UserDialogs {
public:
    void showMessage(QWidget* parent, MessageKind kind, const QString& text) override;
    QString getOpenFileName(QWidget* parent, const QString& title,
                            const QStringList& filters) override;
    QString getSaveFileName(QWidget* parent, const QString& title, const QStringList& filters,
                            const QString& defaultSuffix, const QString& suggestedName) override;
    // Returns an index into `items`, or -1 when the user cancels.
    int chooseItem(QWidget* parent, const QString& title, const QString& label,
                   const QStringList& items) override;

    FileChangedAnswer askFileChanged(QWidget* parent, const QString& text) override;
    bool confirmChange(QWidget* parent, const QString& title, const QString& text,
                       const QString& details) override;
    // Returns a row of `backups`, or nullopt when the user cancels.
    std::optional<qsizetype> chooseBackup(QWidget* parent, const QString& file,
                                          const QList<BackupChoice>& backups) override;
    bool reviewMerge(QWidget* parent, MergeSession& session) override;
    bool reviewSyncMerge(QWidget* parent, SyncSession& session) override;
};

} // namespace tovalune
