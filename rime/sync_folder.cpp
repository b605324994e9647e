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

std::optional<SyncSetup> readSyncSetup(const QString& userFolder)
{
    const QString file = installationFile(userFolder);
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
    const std::optional<QString> syncDir = scalarText(root["sync_dir"]);
    const QDir user(userFolder);
    setup.syncFolder = QDir::cleanPath(
        user.absoluteFilePath(syncDir && !syncDir->isEmpty() ? QDir::fromNativeSeparators(*syncDir)
                                                             : QStringLiteral("sync")));
    return setup;
}

QString ownCopyPath(const SyncSetup& setup, const QString& fileName)
{
    return QDir(setup.syncFolder).filePath(setup.installationId + u'/' + fileName);
}

std::vector<SyncedCopy> otherInstallationsCopies(const SyncSetup& setup, const QString& fileName)
{
    std::vector<SyncedCopy> copies;
    const QDir folder(setup.syncFolder);
    const QStringList ids =
        folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& id : ids) {
        if (paths::isSameFile(folder.filePath(id), folder.filePath(setup.installationId)))
            continue;
        const QString path = folder.filePath(id + u'/' + fileName);
        if (QFileInfo(path).isFile())
            copies.push_back({id, path});
    }
    return copies;
}

} // namespace tovalune::rime
