#pragma once

// The list behind 文件 → 恢复备份…: the current file's backups, newest first, each with
// its time, its number of entries and how it differs from the table now.

#include "app/dialogs/user_dialogs.h"

#include <QDialog>

#include <optional>

class QPushButton;
class QTableWidget;

namespace tovalune {

class RestoreDialog final : public QDialog {
    Q_OBJECT
public:
    RestoreDialog(const QString& file, const QList<BackupChoice>& backups,
                  QWidget* parent = nullptr);

    // The selected row, when one is.
    std::optional<qsizetype> chosenRow() const;

    // "+3 / −1": entries restoring would bring back / take away; "相同" when none.
    static QString differenceText(const BackupChoice& backup);

private:
    QTableWidget* m_list = nullptr;
    QPushButton* m_restoreButton = nullptr;
};

} // namespace tovalune
