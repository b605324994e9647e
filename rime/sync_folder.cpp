/*
 * Finds where this installation and the others keep their copies in Rime's sync folder. The id and
 * folder are read from installation.yaml into a SyncSetup, and the functions that look for copies
 * build their paths from it. They look at the disk at each call, so their answers follow a sync
 * that ran in between.
 */
#include "rime/sync_folder.h"

#include "base/app_paths.h"
#include "rime/rime_yaml.h"

#include <QDir>
#include <QFileInfo>

namespace tovalune::rime {

QString installationFile(const QString& userFolder)
{
    return QDir(userFolder).filePath(QStringLiteral("installation.yaml"));
}

QString resolveSyncFolder(const QString& userFolder, const QString& syncDir)
{
    if (syncDir.isEmpty())
        return QDir::cleanPath(QDir(userFolder).absoluteFilePath(QStringLiteral("sync")));
    // Tested by its characters, because QDir takes a drive path as relative on systems other than
    // Windows. "D:\Sync" and "D:/Sync" match; "D:Sync" has no separator and goes on to the general
    // case at the end.
    const bool drivePath = syncDir.size() >= 3 && syncDir[0].isLetter() &&
                           syncDir[0].unicode() < 0x80 && syncDir[1] == u':' &&
                           (syncDir[2] == u'\\' || syncDir[2] == u'/');
    const bool uncPath = syncDir.startsWith(QStringLiteral("\\\\"));
    if (drivePath || uncPath) {
        QString folder = syncDir;
        folder.replace(u'\\', u'/');
        if (!uncPath)
            return QDir::cleanPath(folder);
        // cleanPath folds the leading "//" of a share into one on some systems.
        QString share = QDir::cleanPath(folder);
        // Takes off whatever slashes cleanPath left, so that exactly two are put back:
        // "\\server\share\" becomes "//server/share".
        while (share.startsWith(u'/'))
            share.remove(0, 1);
        return QStringLiteral("//") + share;
    }
    // absoluteFilePath leaves an absolute path as it is. For the user folder /home/u/rime,
    // "../RimeSync" becomes /home/u/RimeSync.
    return QDir::cleanPath(QDir(userFolder).absoluteFilePath(QDir::fromNativeSeparators(syncDir)));
}

std::optional<SyncSetup> readSyncSetup(const QString& userFolder)
{
    const QString file = installationFile(userFolder);
    // Tested first because loadYamlFile throws for a missing file, which is an ordinary state
    // here.
    if (!QFileInfo::exists(file))
        return std::nullopt;
    const YAML::Node root = loadYamlFile(file);
    if (!isMap(root))
        return std::nullopt;
    const std::optional<QString> id = scalarText(root["installation_id"]);
    if (!id || id->isEmpty())
        return std::nullopt;
    SyncSetup setup;
    setup.installationId = *id;
    setup.syncFolder =
        resolveSyncFolder(userFolder, scalarText(root["sync_dir"]).value_or(QString()));
    return setup;
}

QString ownCopyPath(const SyncSetup& setup, const QString& fileName)
{
    return QDir(setup.syncFolder).filePath(setup.installationId + u'/' + fileName);
}

bool ownFolderUsedByAnother(const QString& userFolder, const SyncSetup& setup)
{
    const QString copy = ownCopyPath(setup, QStringLiteral("installation.yaml"));
    if (!QFileInfo(copy).isFile())
        return false;
    try {
        const YAML::Node ours = loadYamlFile(installationFile(userFolder));
        const YAML::Node theirs = loadYamlFile(copy);
        if (!isMap(ours) || !isMap(theirs))
            return false;
        // Both are written once, when Rime is installed; update_time and the rest change.
        for (const char* key : {"install_time", "distribution_code_name"}) {
            const std::optional<QString> mine = scalarText(ours[key]);
            const std::optional<QString> other = scalarText(theirs[key]);
            // A key missing on either side decides nothing and the next one is tried; a single
            // difference is enough.
            if (mine && other && *mine != *other)
                return true;
        }
    } catch (const std::exception&) {
        // A copy that cannot be read tells nothing of who wrote it.
    }
    return false;
}

std::vector<SyncedCopy> otherInstallationsCopies(const SyncSetup& setup, const QString& fileName)
{
    std::vector<SyncedCopy> copies;
    const QDir folder(setup.syncFolder);
    // Hidden folders are listed too, since an id that starts with a dot is hidden on Unix. A sync
    // folder that does not exist gives an empty list.
    const QStringList ids =
        folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& id : ids) {
        // Paths are compared and not the id texts: a file system that ignores case may list the
        // folder in other letter case than the id.
        if (paths::isSameFile(folder.filePath(id), folder.filePath(setup.installationId)))
            continue;
        const QString path = folder.filePath(id + u'/' + fileName);
        if (QFileInfo(path).isFile())
            copies.push_back({id, path});
    }
    return copies;
}

} // namespace tovalune::rime
