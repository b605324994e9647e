/*
 * Copies a configuration file's bytes into a backup folder under a time-stamped name no existing
 * file has, so that its caller can then replace the original.
 */
#include "rime/config_backup.h"

#include "base/atomic_file.h"
#include "base/failure.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tovalune::rime {

QString backupConfigFile(const QString& path, const QString& backupFolder)
{
    // Read before the folder is made: an original that can't be read leaves no empty backup folder
    // behind.
    const QByteArray bytes = readWholeFile(path);
    if (!QDir().mkpath(backupFolder))
        throw Failure(QStringLiteral("无法创建文件夹 %1").arg(backupFolder));
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // "a.yaml" becomes "a.yaml.{stamp}.bak"; if that is taken, "a.yaml.{stamp}-2.bak", then "-3"
    // and so on.
    QString copy =
        QDir(backupFolder)
            .filePath(QStringLiteral("%1.%2.bak").arg(QFileInfo(path).fileName(), stamp));
    // Two backups within one millisecond keep both.
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = QDir(backupFolder)
                   .filePath(QStringLiteral("%1.%2-%3.bak")
                                 .arg(QFileInfo(path).fileName(), stamp, QString::number(n)));
    writeFileAtomically(copy, bytes);
    return copy;
}

QString standardBackupFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("backups"));
}

} // namespace tovalune::rime
