#pragma once

// A copy of a user's configuration file, kept before the program replaces it.

#include <QString>

namespace tovalune::rime {

// Copies `path` atomically to "{backupFolder}/{file name}.{yyyyMMdd-HHmmss-zzz}.bak" and
// returns the copy's path; the folder is created when missing. Throws Failure.
QString backupConfigFile(const QString& path, const QString& backupFolder);

// The program's backup folder: "backups" in its per-user data folder.
QString standardBackupFolder();

} // namespace tovalune::rime
