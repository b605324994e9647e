#include "base/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace tovalune::paths {

namespace {

const QString kSettingsFileName = QStringLiteral("config.json");
const QString kPhraseFileName = QStringLiteral("custom_phrase.txt");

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

QString defaultPhraseFile()
{
    if (qEnvironmentVariableIsSet("USERPROFILE")) {
        QString path = qEnvironmentVariable("USERPROFILE");
        // Joined like path components: no doubled separator after "C:\Users\x\", and an
        // empty value gives a relative path rather than one at the root.
        if (!path.isEmpty() && !path.endsWith(u'/') && !path.endsWith(QDir::separator()))
            path += u'/';
        path += QStringLiteral("AppData/Roaming/Rime/") + kPhraseFileName;
        return QDir::toNativeSeparators(path);
    }

    const QDir home(QDir::homePath());
#ifdef Q_OS_MACOS
    return QDir::toNativeSeparators(
        home.filePath(QStringLiteral("Library/Rime/") + kPhraseFileName));
#else
    // fcitx5 first: it is what current desktops ship; ibus users still find theirs.
    const QStringList rimeFolders = {
        home.filePath(QStringLiteral(".local/share/fcitx5/rime")),
        home.filePath(QStringLiteral(".config/ibus/rime")),
    };
    QString folder = rimeFolders.first();
    for (const QString& candidate : rimeFolders) {
        if (QFileInfo::exists(candidate)) {
            folder = candidate;
            break;
        }
    }
    return QDir::toNativeSeparators(QDir(folder).filePath(kPhraseFileName));
#endif
}

} // namespace tovalune::paths
