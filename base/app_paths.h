#pragma once

// Where the program finds its settings file and its data files.

#include <QString>

namespace tovalune::paths {

// The directory of the running executable, absolute.
QString programDirectory();

// How the program was put on the computer, which decides where the user's own files go.
enum class Layout {
    // The build tree, the unpacked Windows zip, or no data files found: settings beside
    // the executable while that folder can be written, logs below the working directory.
    Portable,
    // The data files in share/tovalune, not beside the executable (the Debian package,
    // `cmake --install`).
    InstalledUnix,
    // Put in place by the Windows setup program, which leaves its uninstall.exe beside
    // the executable.
    InstalledWindows,
};

// Whose rules tell the layout: the running system's, or the other's where a test asks.
enum class System { Unix, Windows };
#ifdef Q_OS_WIN
inline constexpr System kThisSystem = System::Windows;
#else
inline constexpr System kThisSystem = System::Unix;
#endif

Layout layoutOf(const QString& programDirectory, System system = kThisSystem);

// Where the user's own files go. A portable program keeps config.json beside itself
// while that folder can be written, else in the per-user settings folder, and its logs
// below the working directory. An installed program keeps everything in the user's
// folders, also when it may write its own (run by root), and its logs beside the
// backups: started from a menu, its working directory is the program folder or home.
// The per-user settings folder is ~/.config/Tovalune on Unix and
// %APPDATA%\Tovalune (Roaming) on Windows; backups and an installed program's logs are
// in the per-user data folder, ~/.local/share/Tovalune or %APPDATA%\Tovalune.
struct UserFilePlaces {
    Layout layout = Layout::Portable;
    QString settingsFile;
    QString logFolder;
    QString backupFolder;
};

// The places of the running program, from its directory and the working directory. The
// settings file's folder is created when it is the user's.
UserFilePlaces userFilePlaces();
UserFilePlaces userFilePlaces(const QString& programDirectory, const QString& workingDirectory,
                              System system = kThisSystem);

// The path of an installed data file ("wubi86.txt", "3232.ico"): inside the data
// directory when the program runs from its build tree or installation (the file is
// found there), else the bare name, resolved against the working directory.
QString resourceFile(const QString& name);
QString resourceFile(const QString& programDirectory, const QString& name);

// Where `cmake --install` puts the data files, seen from the directory of the installed
// executable (share/tovalune on Unix, the program directory itself on Windows).
QString installedDataDirectory(const QString& programDirectory);

// A path as the user reads it in the window, a message or the log: with the system's
// separators (C:\Users\…). Paths written into files keep the form they were given.
QString shown(const QString& path);

// Whether two paths name the same file or folder: the same canonical path (links and
// ".." resolved) where it exists; for a file that does not exist yet, its folder's
// canonical path and its name. Letter case counts except on Windows.
bool isSameFile(const QString& a, const QString& b);

} // namespace tovalune::paths
