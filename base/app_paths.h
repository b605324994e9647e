#pragma once

// Where the program finds its settings file and its data files.

#include <QString>

namespace tovalune::paths {

// The directory of the running executable, absolute.
QString programDirectory();

// Where config.json lives. A portable layout (the build tree, the unpacked Windows zip:
// the data files beside the executable, or none found) keeps it in the program
// directory while that can be written. An installed layout (the data files found in
// share/tovalune, not beside the executable) always keeps it in the per-user
// configuration folder, also when the program directory can be written (run by root).
QString settingsFilePath();
QString settingsFilePath(const QString& programDirectory);

// Whether the program in `programDirectory` runs from an installed layout: its Wubi table
// is found in the installed data directory, and that is not the program directory.
bool runsInstalled(const QString& programDirectory);

// The path of an installed data file ("wubi86.txt", "3232.ico"): inside the data
// directory when the program runs from its build tree or installation (the file is
// found there), else the bare name, resolved against the working directory.
QString resourceFile(const QString& name);
QString resourceFile(const QString& programDirectory, const QString& name);

// Where `cmake --install` puts the data files, seen from the directory of the installed
// executable (share/tovalune on Unix, the program directory itself on Windows).
QString installedDataDirectory(const QString& programDirectory);

// Whether two paths name the same file or folder: the same canonical path (links and
// ".." resolved) where it exists; for a file that does not exist yet, its folder's
// canonical path and its name. Letter case counts except on Windows.
bool isSameFile(const QString& a, const QString& b);

} // namespace tovalune::paths
