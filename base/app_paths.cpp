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
// The setup program leaves its uninstaller beside the executable; the zip has none.
const QString kUninstallerName = QStringLiteral("uninstall.exe");

} // namespace

QString programDirectory()
{
    return QDir(QCoreApplication::applicationDirPath()).absolutePath();
}

namespace {

// The per-user folders, named by the system whose rules apply: the settings of a
// Windows program roam with the user's profile, as its backups do.
QString userSettingsFolder(System system)
{
    return QStandardPaths::writableLocation(system == System::Windows
                                                ? QStandardPaths::AppDataLocation
                                                : QStandardPaths::AppConfigLocation);
}

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString fileIn(const QString& folder, const QString& name)
{
    return QDir::cleanPath(QDir(folder).absoluteFilePath(name));
}

} // namespace

UserFilePlaces userFilePlaces()
{
    return userFilePlaces(programDirectory(), QDir::currentPath());
}

UserFilePlaces userFilePlaces(const QString& programDirectory, const QString& workingDirectory,
                              System system)
{
    UserFilePlaces places;
    places.layout = layoutOf(programDirectory, system);
    places.backupFolder = fileIn(userDataFolder(), QStringLiteral("backups"));
    const bool portable = places.layout == Layout::Portable;
    if (portable && QFileInfo(programDirectory).isWritable()) {
        places.settingsFile = fileIn(programDirectory, kSettingsFileName);
    } else {
        const QString folder = userSettingsFolder(system);
        QDir().mkpath(folder);
        places.settingsFile = fileIn(folder, kSettingsFileName);
    }
    places.logFolder =
        fileIn(portable ? workingDirectory : userDataFolder(), QStringLiteral("logs"));
    return places;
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

Layout layoutOf(const QString& programDirectory, System system)
{
    const QDir program(programDirectory);
    if (system == System::Windows) {
        return QFileInfo::exists(program.absoluteFilePath(kUninstallerName))
                   ? Layout::InstalledWindows
                   : Layout::Portable;
    }
    // The data files are looked up beside the executable first (resourceFile): found
    // there, the layout is portable whatever else is installed.
    const QDir data(installedDataDirectory(programDirectory));
    const bool installed = data.absolutePath() != program.absolutePath() &&
                           !QFileInfo::exists(program.absoluteFilePath(kWubiTableName)) &&
                           QFileInfo::exists(data.absoluteFilePath(kWubiTableName));
    return installed ? Layout::InstalledUnix : Layout::Portable;
}

QString installedDataDirectory(const QString& programDirectory)
{
    return QDir::cleanPath(
        QDir(programDirectory).absoluteFilePath(QStringLiteral(TOVALUNE_DATADIR_FROM_BINDIR)));
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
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
