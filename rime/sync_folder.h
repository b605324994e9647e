#pragma once

// Rime's sync folder: where its "sync user data" copies each installation's user files,
// one folder per installation (`<sync_dir>/<installation_id>/`). The user folder's
// installation.yaml names this installation and the folder; the folders of the other
// installations hold their copies of the phrase files.

#include <QString>

#include <optional>
#include <vector>

namespace tovalune::rime {

struct SyncSetup {
    QString installationId;
    // Absolute: sync_dir, or "sync" inside the user folder when it is not set.
    QString syncFolder;
};

QString installationFile(const QString& userFolder);

// The sync folder `syncDir` names, as installation.yaml gives it, for the user folder
// `userFolder`: empty means "sync" inside it, a relative path is taken inside it. A
// Windows path ("D:\云盘\RimeSync", "\\server\share") is absolute on every system, so a
// file written on Windows is read alike anywhere; its separators become '/'.
QString resolveSyncFolder(const QString& userFolder, const QString& syncDir);

// This installation's id and sync folder, from installation.yaml. Nothing when the file
// or its installation_id is missing (Rime writes both at its first deployment). Throws
// Failure when the file cannot be read or is no YAML. A relative sync_dir is taken inside
// the user folder.
std::optional<SyncSetup> readSyncSetup(const QString& userFolder);

// Where this installation's copy of `fileName` goes in the sync folder.
QString ownCopyPath(const SyncSetup& setup, const QString& fileName);

// Whether another installation uses this installation's id, so that the two overwrite
// each other's copies: the installation.yaml that Rime's sync left in this installation's
// own folder there names another installation (another install_time or front end). False
// when either file is missing, unreadable or says too little to tell.
bool ownFolderUsedByAnother(const QString& userFolder, const SyncSetup& setup);

struct SyncedCopy {
    QString installationId;
    QString path;
};

// The copies of `fileName` that other installations left in the sync folder, ordered by
// installation id; this installation's own folder is left out, and so are folders
// without the file.
std::vector<SyncedCopy> otherInstallationsCopies(const SyncSetup& setup, const QString& fileName);

} // namespace tovalune::rime
