#include "base/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace tovalune::paths {

namespace {

const QString kSettingsFileName = QStringLiteral("config.json");

} // namespace

QString programDirectory()
{
    return QDir(QCoreApplication::applicationDirPath()).absolutePath();
}

QString settingsFilePath()
{
    return settingsFilePath(programDirectory());
}

QString settingsFilePath(const QString& programDirectory)
{
    if (QFileInfo(programDirectory).isWritable())
        return QDir::cleanPath(QDir(programDirectory).absoluteFilePath(kSettingsFileName));
    // Installed for all users under /usr: the settings go to the user's own folder.
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(userFolder);
    return QDir::cleanPath(QDir(userFolder).absoluteFilePath(kSettingsFileName));
}

QString resourceFile(const QString& name)
{
    return resourceFile(programDirectory(), name);
}

QString resourceFile(const QString& programDirectory, const QString& name)
{
    const QStringList candidates = {
        QDir(programDirectory).absoluteFilePath(name),
        QDir(installedDataDirectory(programDirectory)).absoluteFilePath(name),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    // Not run from its package: the data files are expected in the working directory.
    return name;
}

QString installedDataDirectory(const QString& programDirectory)
{
    return QDir::cleanPath(
        QDir(programDirectory).absoluteFilePath(QStringLiteral(TOVALUNE_DATADIR_FROM_BINDIR)));
}

QString rimeFolderInUserProfile(const QString& profile, QChar separator)
{
    QString folder = profile;
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\') &&
        !folder.endsWith(separator))
        folder += separator;
    return folder +
           QStringList{QStringLiteral("AppData"), QStringLiteral("Roaming"), QStringLiteral("Rime")}
               .join(separator);
}

} // namespace tovalune::paths
