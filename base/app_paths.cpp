#include "base/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace tovalune::paths {

namespace {

const QString kSettingsFileName = QStringLiteral("config.json");
// The data file every layout ships; where it is found tells the layout.
const QString kWubiTableName = QStringLiteral("wubi86.txt");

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
    if (!runsInstalled(programDirectory) && QFileInfo(programDirectory).isWritable())
        return QDir::cleanPath(QDir(programDirectory).absoluteFilePath(kSettingsFileName));
    // Installed for all users under /usr, the program directory is no place for one
    // user's settings, even for a user who may write there: the user's own folder.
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

bool runsInstalled(const QString& programDirectory)
{
    // The data files are looked up beside the executable first (resourceFile): found
    // there, the layout is portable whatever else is installed.
    const QDir program(programDirectory);
    const QDir data(installedDataDirectory(programDirectory));
    return data.absolutePath() != program.absolutePath() &&
           !QFileInfo::exists(program.absoluteFilePath(kWubiTableName)) &&
           QFileInfo::exists(data.absoluteFilePath(kWubiTableName));
}

QString installedDataDirectory(const QString& programDirectory)
{
    return QDir::cleanPath(
        QDir(programDirectory).absoluteFilePath(QStringLiteral(TOVALUNE_DATADIR_FROM_BINDIR)));
}

namespace {

// A path as the file system knows it: canonical where it exists, else its folder's
// canonical path and its name, else the cleaned absolute path.
QString identityOf(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty())
        return QDir(folder).filePath(info.fileName());
    return QDir::cleanPath(info.absoluteFilePath());
}

} // namespace

bool isSameFile(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity kCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity kCase = Qt::CaseSensitive;
#endif
    return identityOf(a).compare(identityOf(b), kCase) == 0;
}

} // namespace tovalune::paths
