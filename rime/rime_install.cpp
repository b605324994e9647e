/*
 * Finds Rime's folders and the way to trigger a redeploy for each supported front end. Every
 * question about the machine goes through RimePlatform, so the functions here only decide and join
 * paths; they keep no state and change nothing. locateRime picks the front end and its folders,
 * and its result is what deployCommand turns into a program to start or a bus call.
 * defaultPhraseFile uses the same lookup, except where USERPROFILE settles the path first outside
 * Windows.
 */
#include "rime/rime_install.h"

#include "base/app_paths.h"
#include "base/failure.h"

namespace tovalune::rime {

namespace {

// The per-user key is read for the user folder, the machine key for the place Weasel is installed
// in.
const QString kWeaselUserKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Rime\\Weasel");
const QString kWeaselMachineKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Rime\\Weasel");
const QString kSquirrelApp = QStringLiteral("/Library/Input Methods/Squirrel.app");
const QString kLinuxSharedData = QStringLiteral("/usr/share/rime-data");
const QString kPhraseFileName = QStringLiteral("custom_phrase.txt");

// Accepts either slash at the end of `folder`, so "C:\Rime" and "C:\Rime\" both give
// "C:\Rime\data". An empty folder would give a path at the root; the callers here pass one that
// isn't empty.
QString joinWindows(QString folder, const QString& rest)
{
    if (!folder.endsWith(u'\\') && !folder.endsWith(u'/'))
        folder += u'\\';
    return folder + rest;
}

QString joinUnix(QString folder, const QString& rest)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + rest;
}

// Treats a setting that exists but is empty like one that is missing, so callers go on to their
// fallback.
std::optional<QString> nonEmpty(const std::optional<QString>& value)
{
    if (value && !value->isEmpty())
        return value;
    return std::nullopt;
}

// Weasel's own folder. Its installer writes WeaselRoot into the registry view of its
// build: the 64-bit one on current systems, the 32-bit one for older installs.
std::optional<QString> weaselRoot(const RimePlatform& platform)
{
    // The 32-bit view is asked only when the 64-bit one has no value or an empty one, so a current
    // install wins over an older one.
    for (const RegistryView view : {RegistryView::Bits64, RegistryView::Bits32}) {
        if (auto root = nonEmpty(
                platform.registryValue(kWeaselMachineKey, QStringLiteral("WeaselRoot"), view)))
            return root;
    }
    return std::nullopt;
}

// fcitx5 keeps its data below XDG_DATA_HOME, ibus its configuration below
// XDG_CONFIG_HOME; both fall back to the usual folders in the home folder.
QString xdgFolder(const RimePlatform& platform, const char* variable, const QString& fallback)
{
    // The XDG specification has an empty variable count as unset.
    if (auto value = nonEmpty(platform.environment(QString::fromLatin1(variable))))
        return *value;
    return joinUnix(platform.homeFolder(), fallback);
}

RimeInstall locateLinux(const RimePlatform& platform)
{
    // With XDG_DATA_HOME unset and the home folder /home/u this is
    // /home/u/.local/share/fcitx5/rime.
    const QString fcitx5Folder =
        joinUnix(xdgFolder(platform, "XDG_DATA_HOME", QStringLiteral(".local/share")),
                 QStringLiteral("fcitx5/rime"));
    const QString ibusFolder =
        joinUnix(xdgFolder(platform, "XDG_CONFIG_HOME", QStringLiteral(".config")),
                 QStringLiteral("ibus/rime"));
    // Folders are tried before programs, since an existing folder shows which front end has been
    // used: with only the ibus folder present, ibus is chosen even if fcitx5 is installed too.
    if (platform.exists(fcitx5Folder))
        return {FrontEnd::Fcitx5, fcitx5Folder, kLinuxSharedData};
    if (platform.exists(ibusFolder))
        return {FrontEnd::Ibus, ibusFolder, kLinuxSharedData};
    // Neither folder exists yet, so the installed program decides which one will be used.
    if (!platform.findProgram(QStringLiteral("fcitx5")).isEmpty())
        return {FrontEnd::Fcitx5, fcitx5Folder, kLinuxSharedData};
    if (!platform.findProgram(QStringLiteral("ibus")).isEmpty())
        return {FrontEnd::Ibus, ibusFolder, kLinuxSharedData};
    // A folder is still returned, so there is a path to work with; deployCommand is what refuses
    // FrontEnd::None.
    return {FrontEnd::None, fcitx5Folder, kLinuxSharedData};
}

} // namespace

RimeInstall locateRime(const RimePlatform& platform)
{
    switch (platform.operatingSystem()) {
    case OperatingSystem::Windows: {
        // Weasel is reported on Windows whether or not it is installed. An absent one shows as an
        // empty sharedDataFolder here and as a Failure in deployCommand.
        RimeInstall install{FrontEnd::Weasel, {}, {}};
        // With neither RimeUserDir nor USERPROFILE the user folder stays empty; defaultPhraseFile
        // fills that gap from the home folder.
        if (auto folder = nonEmpty(platform.registryValue(
                kWeaselUserKey, QStringLiteral("RimeUserDir"), RegistryView::Native)))
            install.userFolder = *folder;
        else if (auto profile = platform.environment(QStringLiteral("USERPROFILE")))
            install.userFolder = rimeFolderInUserProfile(*profile, u'\\');
        if (auto root = weaselRoot(platform))
            install.sharedDataFolder = joinWindows(*root, QStringLiteral("data"));
        return install;
    }
    case OperatingSystem::MacOS:
        return {FrontEnd::Squirrel, joinUnix(platform.homeFolder(), QStringLiteral("Library/Rime")),
                kSquirrelApp + QStringLiteral("/Contents/SharedSupport")};
    case OperatingSystem::Linux:
        break;
    }
    return locateLinux(platform);
}

QString rimeFolderInUserProfile(const QString& profile, QChar separator)
{
    QString folder = profile;
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\') &&
        !folder.endsWith(separator))
        folder += separator;
    return folder +
           QStringList{QStringLiteral("AppData"), QStringLiteral("Roaming"), QStringLiteral("Rime")}
               .join(separator);
}

QString defaultPhraseFile(const RimePlatform& platform)
{
    const bool windows = platform.operatingSystem() == OperatingSystem::Windows;
    // On Windows the user folder is RimeUserDir, else the profile's: locateRime decides.
    if (!windows) {
        // Outside Windows a set USERPROFILE wins over the folder locateRime would find.
        if (auto profile = platform.environment(QStringLiteral("USERPROFILE")))
            return joinUnix(rimeFolderInUserProfile(*profile, u'/'), kPhraseFileName);
    }
    QString folder = locateRime(platform).userFolder;
    if (windows) {
        if (folder.isEmpty())
            folder = rimeFolderInUserProfile(platform.homeFolder(), u'\\');
        return joinWindows(folder, kPhraseFileName);
    }
    return joinUnix(folder, kPhraseFileName);
}

DeployCommand deployCommand(const RimePlatform& platform, const RimeInstall& install)
{
    switch (install.frontEnd) {
    case FrontEnd::Weasel: {
        // Looked up again because RimeInstall carries only the data folder, not the root the
        // deployer sits in.
        const std::optional<QString> root = weaselRoot(platform);
        if (!root)
            throw Failure(QStringLiteral("没有找到 Rime 前端（小狼毫未安装）"));
        const QString deployer = joinWindows(*root, QStringLiteral("WeaselDeployer.exe"));
        // Checked here so that the user reads which file is missing, instead of a failed start
        // later.
        if (!platform.exists(deployer))
            throw Failure(QStringLiteral("没有找到 %1").arg(paths::shown(deployer)));
        return {deployer, {QStringLiteral("/deploy")}};
    }
    case FrontEnd::Squirrel: {
        const QString squirrel = kSquirrelApp + QStringLiteral("/Contents/MacOS/Squirrel");
        if (!platform.exists(squirrel))
            throw Failure(QStringLiteral("没有找到 Rime 前端（鼠须管未安装）"));
        return {squirrel, {QStringLiteral("--reload")}};
    }
    case FrontEnd::Fcitx5: {
        // fcitx5-rime redeploys when its "deploy" sub-configuration is set; reloading
        // the addon only restarts the engine, which does not rebuild changed schemas.
        BusCall call{
            QStringLiteral("org.fcitx.Fcitx5"),
            QStringLiteral("/controller"),
            QStringLiteral("org.fcitx.Fcitx.Controller1"),
            QStringLiteral("SetConfig"),
            {{QStringLiteral("fcitx://config/addon/rime/deploy"), false}, {QString(), true}}};
        // The program stays empty: DeployRunner looks at busCall first and starts no process when
        // it is set.
        return {QString(), {}, std::move(call)};
    }
    case FrontEnd::Ibus: {
        // ibus-rime checks its data for changes and redeploys when its engine starts.
        const QString ibus = platform.findProgram(QStringLiteral("ibus"));
        if (ibus.isEmpty())
            throw Failure(QStringLiteral("没有找到 ibus"));
        return {ibus, {QStringLiteral("restart")}};
    }
    // Leaves the switch to share the throw below, which also ends the function for a value outside
    // the enum.
    case FrontEnd::None:
        break;
    }
    throw Failure(QStringLiteral("没有找到 Rime 前端"));
}

} // namespace tovalune::rime
