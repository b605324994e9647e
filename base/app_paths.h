#pragma once

// Where the program finds its settings file and its data files, and the Rime folder of
// a Windows user profile.

#include <QString>

namespace tovalune::paths {

// The directory of the running executable, absolute.
QString programDirectory();

// config.json in the program directory; when that directory cannot be written (a
// system-wide install), config.json in the per-user configuration folder instead.
QString settingsFilePath();
QString settingsFilePath(const QString& programDirectory);

// The path of an installed data file ("wubi86.txt", "3232.ico"): inside the data
// directory when the program runs from its build tree or installation (the file is
// found there), else the bare name, resolved against the working directory.
QString resourceFile(const QString& name);
QString resourceFile(const QString& programDirectory, const QString& name);

// Where `cmake --install` puts the data files, seen from the directory of the installed
// executable (share/tovalune on Unix, the program directory itself on Windows).
QString installedDataDirectory(const QString& programDirectory);

// The Rime user folder below a Windows user profile: `profile` joined with "AppData",
// "Roaming" and "Rime" by `separator`, without doubling a separator that ends `profile`.
// An empty profile gives a relative path, never one at the root.
QString rimeFolderInUserProfile(const QString& profile, QChar separator);

} // namespace tovalune::paths
