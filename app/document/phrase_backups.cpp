/*
 * Builds a backup store anew for each request, so the folder and the current count setting meet in
 * one place. Copy failures, whether caught here or passed in, go through one function that logs
 * them and words the user's notice. Listing reads each copy back and compares its entries with the
 * given table.
 */
#include "app/document/phrase_backups.h"

#include "app/settings/app_settings.h"
#include "base/app_logging.h"
#include "base/app_paths.h"
#include "base/failure.h"
#include "phrases/entry_comparison.h"
#include "phrases/phrase_file.h"

namespace tovalune {

PhraseBackups::PhraseBackups(QString folder, const AppSettings* settings)
    : m_folder(std::move(folder))
    , m_settings(settings)
{
}

BackupStore PhraseBackups::store() const
{
    return store(m_settings ? m_settings->backupCount() : BackupStore::kDefaultKeepCount);
}

BackupStore PhraseBackups::store(int keepCount) const
{
    // The empty folder wins over the count: store(20) without a folder still keeps 0 copies.
    return BackupStore(m_folder, isEnabled() ? keepCount : 0);
}

std::optional<QString> PhraseBackups::backUpBeforeWrite(const QString& path, QString& failureNotice)
{
    try {
        return store().backupBeforeWrite(path);
    } catch (const std::exception& failure) {
        failureNotice = noteFailure(path, describeFailure(failure));
        return std::nullopt;
    }
}

QString PhraseBackups::noteFailure(const QString& path, const QString& error)
{
    logging::error(QStringLiteral("备份文件失败：%1：%2").arg(paths::shown(path), error));
    // One flag serves all paths, so after a failure on one file, a failure on another is only
    // logged.
    if (m_failureShown)
        return {};
    m_failureShown = true;
    return QStringLiteral("无法备份 %1：%2（保存照常进行）").arg(paths::shown(path), error);
}

PhraseBackups::Listed PhraseBackups::list(const QString& file, const PhraseLines& table) const
{
    Listed listed;
    if (!isEnabled())
        return listed;
    const EntrySet now(table);
    for (const BackupEntry& entry : store().list(file)) {
        try {
            const EntryDifference difference = now.compare(readPhraseFile(entry.path));
            // Reading and comparing may throw, so both come before the appends; choices and paths
            // then stay matched by index.
            listed.choices.append(
                {entry.time, difference.entries, difference.added, difference.removed});
            listed.paths.append(entry.path);
        } catch (const std::exception& failure) {
            logging::error(QStringLiteral("读取备份失败：%1：%2")
                               .arg(paths::shown(entry.path), describeFailure(failure)));
        }
    }
    return listed;
}

} // namespace tovalune
