#pragma once

// Where the program finds its settings file, its data files and the default phrase
// file.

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

// %USERPROFILE%\AppData\Roaming\Rime\custom_phrase.txt when USERPROFILE is set; else
// custom_phrase.txt in the platform's Rime user folder (on Linux the first existing of
// the fcitx5 and ibus Rime folders, else the first of them; ~/Library/Rime on macOS).
QString defaultPhraseFile();

} // namespace tovalune::paths
