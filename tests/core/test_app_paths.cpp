/*
 * Pins down where the program finds its data files and where it keeps settings, logs and backups.
 * Each test builds a small directory tree in temporary folders, asks the functions in
 * tovalune::paths about it, and compares the answers with the expected paths. The tables vary
 * which files lie beside the program, the system whose rules apply and whether the program folder
 * is writable. Tests that involve the user's own folders redirect XDG_CONFIG_HOME or XDG_DATA_HOME
 * first, because QStandardPaths takes them into account when asked, and stop if the redirect did
 * not take. The last test settles when two paths name one file.
 */
#include "base/app_paths.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using tovalune::testing::TempDir;
namespace paths = tovalune::paths;

namespace {

// Sets or unsets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
public:
    // The old value is read in the initializer list, before the body overwrites it. An unset
    // variable is kept as nullopt, apart from one set to an empty string.
    ScopedEnvironment(const char* name, const std::optional<QString>& value)
        : m_name(name)
        , m_old(qEnvironmentVariableIsSet(name) ? std::optional(qEnvironmentVariable(name))
                                                : std::nullopt)
    {
        assign(value);
    }
    // Runs on an early return from a failed ASSERT too, so a redirected folder does not leak into
    // the next test.
    ~ScopedEnvironment() { assign(m_old); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Shared by constructor and destructor, so that setting and restoring treat a missing value
    // alike: nullopt removes the variable instead of setting it to an empty string.
    void assign(const std::optional<QString>& value) const
    {
        if (!value) {
            qunsetenv(m_name);
            return;
        }
#ifdef Q_OS_WIN
        // qputenv hands bytes to the ANSI environment, whose code page cannot hold every
        // Chinese user name; the wide one can.
        _wputenv_s(reinterpret_cast<const wchar_t*>(QString::fromLatin1(m_name).utf16()),
                   reinterpret_cast<const wchar_t*>(value->utf16()));
#else
        qputenv(m_name, value->toUtf8());
#endif
    }

    // Held as a bare pointer and used again in the destructor, so the name must outlive the
    // object; string literals do.
    const char* m_name;
    std::optional<QString> m_old;
};

} // namespace

// Covers the search order: beside the program first, then the data directory, and the bare name
// when neither holds the file.
TEST(PathsResourceFile, FoundBesideTheProgramOrInItsDataDirectory)
{
#ifndef Q_OS_WIN
    {
        // The install rules put the data files in share/tovalune beside bin.
        TempDir prefix;
        EXPECT_EQ(paths::installedDataDirectory(prefix.path(QStringLiteral("bin"))),
                  QDir::cleanPath(prefix.path(QStringLiteral("share/tovalune"))));
    }
#endif
    const QString name = QStringLiteral("wubi86.txt");
    struct Case {
        const char* name;
        bool beside;
        bool inDataDirectory;
    };
    const Case cases[] = {
        {"build tree", true, false},
        {"installed", false, true},
        {"both", true, true},
        {"neither", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir prefix;
        const QString bin = prefix.path(QStringLiteral("bin"));
        const QString data = paths::installedDataDirectory(bin);
        ASSERT_TRUE(QDir().mkpath(bin));
        // Both folders exist in every row, so the presence of the file decides and not that of a
        // folder.
        ASSERT_TRUE(QDir().mkpath(data));
        if (c.beside)
            prefix.write(QStringLiteral("bin/") + name, "x");
        if (c.inDataDirectory) {
            QFile file(QDir(data).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }

        QString expected = name;
        if (c.beside)
            expected = QDir::cleanPath(QDir(bin).absoluteFilePath(name));
        else if (c.inDataDirectory)
            expected = QDir::cleanPath(QDir(data).absoluteFilePath(name));
        EXPECT_EQ(paths::resourceFile(bin, name), expected);
    }
}

TEST(PathsSettingsFile, ProgramDirectoryWhenWritable)
{
    TempDir program;
    EXPECT_EQ(paths::userFilePlaces(program.path(QString()), program.path(QString())).settingsFile,
              QDir::cleanPath(program.path(QStringLiteral("config.json"))));
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// The layout decides, not whether the program directory can be written: an installed
// program run by root (who may write /usr/bin) keeps its settings in the user's folder,
// a portable one keeps them beside itself. Every program directory here is writable.
TEST(PathsSettingsFile, AnInstalledLayoutAlwaysUsesTheUserConfigFolder)
{
    struct Case {
        const char* name;
        bool beside;          // wubi86.txt beside the executable
        bool inDataDirectory; // wubi86.txt in share/tovalune
        bool installed;
    };
    // A row counts as installed when wubi86.txt is in share/tovalune and not beside the program. A
    // copy beside the program outweighs the installed one, and with none at all the layout is
    // portable.
    const Case cases[] = {
        {"installed", false, true, true},
        {"build tree", true, false, false},
        {"build tree over an installed prefix", true, true, false},
        {"no data files anywhere", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir prefix;
        TempDir config;
        // Set before writableLocation is asked, and declared after config, so the variable is put
        // back before the folder it points to goes out of scope.
        const ScopedEnvironment xdg("XDG_CONFIG_HOME", config.path(QString()));
        const QString userFolder =
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        // Without the redirect the rest would work in the real settings folder of whoever runs the
        // test.
        ASSERT_TRUE(userFolder.startsWith(config.path(QString())));
        const QString bin = prefix.path(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(bin));
        // Made in each row, even where it stays empty: an empty data folder must not make the
        // layout an installed one.
        ASSERT_TRUE(QDir().mkpath(paths::installedDataDirectory(bin)));
        if (c.beside)
            prefix.write(QStringLiteral("bin/wubi86.txt"), "x");
        if (c.inDataDirectory)
            prefix.write(QStringLiteral("share/tovalune/wubi86.txt"), "x");
        // Rules out the other reason for using the user's folder, a program directory that cannot
        // be written.
        ASSERT_TRUE(QFileInfo(bin).isWritable());

        EXPECT_EQ(paths::layoutOf(bin, paths::System::Unix),
                  c.installed ? paths::Layout::InstalledUnix : paths::Layout::Portable);
        // The program folder is passed as the working folder too, so a settings file in the user's
        // folder can come from the layout alone.
        EXPECT_EQ(paths::userFilePlaces(bin, bin, paths::System::Unix).settingsFile,
                  QDir::cleanPath(QDir(c.installed ? userFolder : bin)
                                      .absoluteFilePath(QStringLiteral("config.json"))));
    }
}

TEST(PathsSettingsFile, UserConfigFolderOtherwise)
{
    TempDir program;
    TempDir config;
    // A program directory that cannot be written to; root ignores permissions, so a
    // missing directory stands in for one.
    const QString programDirectory = program.path(QStringLiteral("not-there"));
    const ScopedEnvironment xdg("XDG_CONFIG_HOME", config.path(QString()));
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    ASSERT_TRUE(userFolder.startsWith(config.path(QString())));

    // The working folder passed here exists, yet the settings must go to the user's folder: the
    // working folder is no fallback for them.
    const QString path =
        paths::userFilePlaces(programDirectory, program.path(QString()), paths::System::Unix)
            .settingsFile;

    EXPECT_EQ(path, QDir::cleanPath(QDir(userFolder).filePath(QStringLiteral("config.json"))));
    EXPECT_TRUE(QFileInfo(userFolder).isDir());
}

// Each way the program reaches a computer, under the rules of the system it is made
// for, with where its settings, logs and backups go. The Windows rules are checked here
// too: they look only at the files in the program folder.
TEST(PathsUserFiles, EachLayoutKeepsTheUserFilesInItsPlaces)
{
    // Stands for a folder in the table, since the real paths are known only once a row's temporary
    // folders exist; folder() below translates.
    enum class Where { Program, Working, UserConfig, UserData };
    const QStringList zip = {QStringLiteral("tovalune.exe"), QStringLiteral("wubi86.txt"),
                             QStringLiteral("3232.ico"), QStringLiteral("Qt6Core.dll")};
    struct Case {
        const char* name;
        paths::System system;
        QStringList besideProgram;
        bool dataInShare; // wubi86.txt in share/tovalune
        bool readOnly;
        paths::Layout layout;
        Where settings;
        Where logs;
    };
    // The two read-only rows differ by system: the settings move to UserData under the Windows
    // rules and to UserConfig under the Unix ones. Logs follow the layout instead, going to
    // Working when it is portable, even from a read-only folder, and to UserData when it is
    // installed.
    const Case cases[] = {
        {"build tree",
         paths::System::Unix,
         {QStringLiteral("tovalune"), QStringLiteral("wubi86.txt")},
         false,
         false,
         paths::Layout::Portable,
         Where::Program,
         Where::Working},
        {"unpacked zip", paths::System::Windows, zip, false, false, paths::Layout::Portable,
         Where::Program, Where::Working},
        {"zip in a read-only folder", paths::System::Windows, zip, false, true,
         paths::Layout::Portable, Where::UserData, Where::Working},
        {"build tree in a read-only folder",
         paths::System::Unix,
         {QStringLiteral("wubi86.txt")},
         false,
         true,
         paths::Layout::Portable,
         Where::UserConfig,
         Where::Working},
        {"Unix install",
         paths::System::Unix,
         {QStringLiteral("tovalune")},
         true,
         false,
         paths::Layout::InstalledUnix,
         Where::UserConfig,
         Where::UserData},
        {"Windows install", paths::System::Windows,
         zip + QStringList{QStringLiteral("uninstall.exe")}, false, false,
         paths::Layout::InstalledWindows, Where::UserData, Where::UserData},
        // An uninstaller is a Windows matter: on Unix the data files tell.
        {"uninstall.exe in a Unix build tree",
         paths::System::Unix,
         {QStringLiteral("wubi86.txt"), QStringLiteral("uninstall.exe")},
         false,
         false,
         paths::Layout::Portable,
         Where::Program,
         Where::Working},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir prefix;
        TempDir work;
        TempDir home;
        const ScopedEnvironment config("XDG_CONFIG_HOME", home.path(QStringLiteral("config")));
        const ScopedEnvironment data("XDG_DATA_HOME", home.path(QStringLiteral("data")));
        const QString userConfig =
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        const QString userData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        ASSERT_TRUE(userConfig.startsWith(home.path(QStringLiteral("config"))));
        ASSERT_TRUE(userData.startsWith(home.path(QStringLiteral("data"))));

        QString bin = prefix.path(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(bin));
        for (const QString& name : c.besideProgram)
            prefix.write(QStringLiteral("bin/") + name, "x");
        if (c.dataInShare) {
            ASSERT_TRUE(QDir().mkpath(paths::installedDataDirectory(bin)));
            prefix.write(QStringLiteral("share/tovalune/wubi86.txt"), "x");
        }
        // Taken before the mode changes and given back at the end of the row, so the temporary
        // folder can be emptied. Between the change and the restore stand EXPECT checks alone,
        // because a failed ASSERT would return and skip the restore.
        const QFileDevice::Permissions writable = QFile::permissions(bin);
        if (c.readOnly) {
            ASSERT_TRUE(QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            // Root may write anywhere: a folder that is not there stands in.
            if (QFileInfo(bin).isWritable())
                bin = prefix.path(QStringLiteral("not-there"));
        }

        const paths::UserFilePlaces places =
            paths::userFilePlaces(bin, work.path(QString()), c.system);
        // Captures by reference and runs after the read-only step, so Program yields bin as it
        // stands then.
        const auto folder = [&](Where where) {
            switch (where) {
            case Where::Program:
                return bin;
            case Where::Working:
                return work.path(QString());
            case Where::UserConfig:
                return userConfig;
            case Where::UserData:
                return userData;
            }
            return QString();
        };
        EXPECT_EQ(places.layout, c.layout);
        EXPECT_EQ(
            places.settingsFile,
            QDir::cleanPath(QDir(folder(c.settings)).filePath(QStringLiteral("config.json"))));
        EXPECT_EQ(places.logFolder,
                  QDir::cleanPath(QDir(folder(c.logs)).filePath(QStringLiteral("logs"))));
        // Backups have no column in the table: each row expects them in the user's data folder,
        // portable layouts included.
        EXPECT_EQ(places.backupFolder,
                  QDir::cleanPath(QDir(userData).filePath(QStringLiteral("backups"))));
        // A settings folder of the user's is made, ready for the first save.
        EXPECT_TRUE(QFileInfo(QFileInfo(places.settingsFile).absolutePath()).isDir());
        // Spelled out rather than taken from bin, which may have been pointed at not-there.
        QFile::setPermissions(prefix.path(QStringLiteral("bin")), writable);
    }
}
#endif

// One answer to "is this the file that is open?": links and ".." resolved, a file that
// does not exist yet named by its folder.
TEST(PathsSameFile, ResolvesLinksDotsAndFilesNotYetThere)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("custom_phrase.txt"), "x");
    QDir(dir.path(QString())).mkdir(QStringLiteral("rime"));
    const QString other = dir.write(QStringLiteral("rime/other.txt"), "y");
#ifndef Q_OS_WIN
    // Left out on Windows, where QFile::link makes a shortcut file and not a symbolic link.
    ASSERT_TRUE(QFile::link(file, dir.path(QStringLiteral("link.txt"))));
    // Lets a missing file be reached through two folders: linked resolves to rime, so
    // linked/new.txt and rime/new.txt name the same place.
    ASSERT_TRUE(QFile::link(dir.path(QStringLiteral("rime")), dir.path(QStringLiteral("linked"))));
#endif
    const struct {
        const char* name;
        QString a;
        QString b;
        bool same;
    } cases[] = {
        {"the same path", file, file, true},
        {"through ..", file, dir.path(QStringLiteral("rime/../custom_phrase.txt")), true},
        {"another file", file, other, false},
        {"a file not there yet, twice", dir.path(QStringLiteral("rime/new.txt")),
         dir.path(QStringLiteral("rime/./new.txt")), true},
        {"a file not there yet and one that is", dir.path(QStringLiteral("rime/new.txt")), other,
         false},
#ifndef Q_OS_WIN
        {"a link to the file", dir.path(QStringLiteral("link.txt")), file, true},
        {"a file not there yet in a linked folder", dir.path(QStringLiteral("linked/new.txt")),
         dir.path(QStringLiteral("rime/new.txt")), true},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paths::isSameFile(c.a, c.b), c.same);
        // The answer must not depend on which path comes first, even when just one of the two
        // files exists.
        EXPECT_EQ(paths::isSameFile(c.b, c.a), c.same);
    }
}
