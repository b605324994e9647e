// Backups of the phrase file before every write that replaces it, and 恢复备份….

#include "app/settings/app_settings.h"
#include "app/status/cleanup_notices.h"
#include "app/status/status_notices.h"
#include "app/window/win_gui.h"
#include "base/app_logging.h"
#include "base/atomic_file.h"
#include "base/backup_store.h"
#include "base/failure.h"
#include "base/file_fingerprint.h"
#include "phrases/entry_comparison.h"
#include "phrases/phrase_file.h"

#include <QFileInfo>

namespace tovalune {

// Compares every backup with the table in memory before asking, so the dialog can show what each
// one would change, then hands the picked one to restore_backup.
void WinGUI::choose_backup()
{
    try {
        if (!current_file) {
            show_notice(QStringLiteral("还没有打开短语文件，没有可恢复的备份"));
            return;
        }
        // A copy, so the name used for the list, the dialog and the notice stays the same even if
        // current_file changes in between.
        const QString file = *current_file;
        const QList<BackupEntry> entries = m_environment.backupFolder.isEmpty()
                                               ? QList<BackupEntry>()
                                               : m_document->backupStore().list(file);
        QList<BackupChoice> choices;
        QStringList paths;
        // Built once, outside the loop, as every backup is compared with the same table.
        const EntrySet now(phrases);
        for (const BackupEntry& entry : entries) {
            // A backup that cannot be read is logged and left out, and the others are still
            // offered. Reading and comparing come before both appends, so `choices` and `paths`
            // stay in step: if the second of three fails, row 1 is the third backup in both lists.
            try {
                const EntryDifference difference = now.compare(readPhraseFile(entry.path));
                choices.append(
                    {entry.time, difference.entries, difference.added, difference.removed});
                paths.append(entry.path);
            } catch (const std::exception& failure) {
                logging::error(QStringLiteral("读取备份失败：%1：%2")
                                   .arg(entry.path, describeFailure(failure)));
            }
        }
        // Also reached when there are backups but none could be read.
        if (choices.isEmpty()) {
            show_notice(QStringLiteral("%1 还没有备份").arg(file));
            return;
        }
        const std::optional<qsizetype> chosen =
            m_dialogs->chooseBackup(dialog_parent(), file, choices);
        // The dialog's row is checked against `paths` before it is used as an index.
        if (chosen && *chosen >= 0 && *chosen < paths.size())
            restore_backup(paths[*chosen]);
    } catch (const std::exception& failure) {
        const QString message = QStringLiteral("恢复备份失败：%1").arg(describeFailure(failure));
        report_command_failure(message);
    }
}

void WinGUI::restore_backup(const QString& backupPath)
{
    try {
        // Filled separately from the result: a restore can succeed and still have a backup failure
        // to tell, which is shown last and stays until it is read.
        QString backupFailure;
        if (!m_document->restore(backupPath, backupFailure))
            return;
        // What a later save would remove is said again, as for a file just read.
        m_cleanupNotices->forgetFile(*current_file);
        show_notice(QStringLiteral("已恢复备份 %1").arg(QFileInfo(backupPath).fileName()));
        show_table_read();
        show_status(true);
        save_last_file_path();
        rime_after_save();
        if (!backupFailure.isEmpty())
            m_notices->setUntilRead(QStringLiteral("backup_failure"), backupFailure);
    } catch (const std::exception& failure) {
        report_command_failure(QStringLiteral("恢复备份失败：%1").arg(describeFailure(failure)));
    }
}

} // namespace tovalune
