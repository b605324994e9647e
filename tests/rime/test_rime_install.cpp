/*
 * Checks which Rime front end, folders, deploy command and default phrase file are chosen for a
 * described computer. Each row of the platform tables has a function that arranges a fresh
 * FakeRimePlatform with its system, variables, registry values, files and programs; the test body
 * hands that platform to the code and compares the answer with the row. deployCommand also needs
 * the install that locateRime returned for the same platform, so the two run in that order. The
 * last test joins plain strings and needs no platform.
 */
#include "base/failure.h"
#include "rime/rime_install.h"
#include "support/fake_rime_platform.h"

#include <gtest/gtest.h>

#include <functional>

using tovalune::Failure;
using tovalune::testing::FakeRimePlatform;
using namespace tovalune::rime;

namespace {

// The fake registry is looked up by key path, value name and view together, so a row only takes
// effect if all three are spelled as the code asks for them.
const QString kUserKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Rime\\Weasel");
const QString kMachineKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Rime\\Weasel");

struct LocateCase {
    const char* name;
    // Runs on a default FakeRimePlatform. Rows that set no system expect Linux results below
    // /home/user, so they rely on the fake's defaults.
    std::function<void(FakeRimePlatform&)> arrange;
    FrontEnd frontEnd;
    QString userFolder;
    // Empty for Weasel rows that register no WeaselRoot, because the shared data is found only
    // through that value.
    QString sharedDataFolder;
};

// A Windows computer with a profile and no Weasel. Assigning it replaces the whole platform, so an
// arrange function has to do that first; anything set before would be lost.
FakeRimePlatform windows()
{
    FakeRimePlatform platform;
    platform.system = OperatingSystem::Windows;
    platform.variables[QStringLiteral("USERPROFILE")] = QStringLiteral("C:\\Users\\li");
    return platform;
}

class LocateRime : public ::testing::TestWithParam<LocateCase> {};

// All three fields are compared in each row, so a row about the user folder also pins the front
// end and the shared data folder.
TEST_P(LocateRime, FindsTheFolderTheFrontEndUses)
{
    const LocateCase& c = GetParam();
    FakeRimePlatform platform;
    c.arrange(platform);
    const RimeInstall install = locateRime(platform);
    EXPECT_EQ(install.frontEnd, c.frontEnd);
    EXPECT_EQ(install.userFolder, c.userFolder);
    EXPECT_EQ(install.sharedDataFolder, c.sharedDataFolder);
}

// Where the front ends keep their folders when no XDG variable is set: the data home for fcitx5,
// the config home for ibus. Rows that set XDG variables spell out their own paths.
const QString kFcitx5 = QStringLiteral("/home/user/.local/share/fcitx5/rime");
const QString kIbus = QStringLiteral("/home/user/.config/ibus/rime");
const QString kLinuxShared = QStringLiteral("/usr/share/rime-data");

INSTANTIATE_TEST_SUITE_P(
    Cases, LocateRime,
    ::testing::Values(
        LocateCase{"WeaselRegistryFolder",
                   [](FakeRimePlatform& p) {
                       p = windows();
                       // The registered folder is used as it stands, even though the fake lists no
                       // such folder among its files.
                       p.registry[{kUserKey, QStringLiteral("RimeUserDir"), RegistryView::Native}] =
                           QStringLiteral("D:\\Sync\\Rime");
                   },
                   FrontEnd::Weasel, QStringLiteral("D:\\Sync\\Rime"), QString()},
        LocateCase{"WeaselEmptyRegistryValueFallsBack",
                   [](FakeRimePlatform& p) {
                       p = windows();
                       // The value exists but is empty, which has to count as not set: the result
                       // is USERPROFILE, C:\Users\li, joined with AppData\Roaming\Rime.
                       p.registry[{kUserKey, QStringLiteral("RimeUserDir"), RegistryView::Native}] =
                           QString();
                   },
                   FrontEnd::Weasel, QStringLiteral("C:\\Users\\li\\AppData\\Roaming\\Rime"),
                   QString()},
        LocateCase{
            "WeaselDefaultAndRootIn64BitView",
            [](FakeRimePlatform& p) {
                p = windows();
                // WeaselRoot gives only the shared data, as root plus \data. The user folder still
                // comes from the profile, since RimeUserDir is not set.
                p.registry[{kMachineKey, QStringLiteral("WeaselRoot"), RegistryView::Bits64}] =
                    QStringLiteral("C:\\Program Files\\Rime\\weasel-0.15.0");
            },
            FrontEnd::Weasel, QStringLiteral("C:\\Users\\li\\AppData\\Roaming\\Rime"),
            QStringLiteral("C:\\Program Files\\Rime\\weasel-0.15.0\\data")},
        LocateCase{
            "WeaselRootIn32BitView",
            [](FakeRimePlatform& p) {
                p = windows();
                p.registry[{kMachineKey, QStringLiteral("WeaselRoot"), RegistryView::Bits32}] =
                    QStringLiteral("C:\\Program Files (x86)\\Rime\\weasel-0.14.3\\");
            },
            FrontEnd::Weasel, QStringLiteral("C:\\Users\\li\\AppData\\Roaming\\Rime"),
            QStringLiteral("C:\\Program Files (x86)\\Rime\\weasel-0.14.3\\data")},
        LocateCase{"Squirrel",
                   [](FakeRimePlatform& p) {
                       // The system alone selects Squirrel here: no file is listed, yet both
                       // folders are expected. Whether the program is there matters only for the
                       // deploy command.
                       p.system = OperatingSystem::MacOS;
                       p.home = QStringLiteral("/Users/li");
                   },
                   FrontEnd::Squirrel, QStringLiteral("/Users/li/Library/Rime"),
                   QStringLiteral("/Library/Input Methods/Squirrel.app/Contents/SharedSupport")},
        LocateCase{"Fcitx5FolderWins",
                   [](FakeRimePlatform& p) {
                       // With both folders present, fcitx5 comes before ibus.
                       p.files = {kFcitx5, kIbus};
                   },
                   FrontEnd::Fcitx5, kFcitx5, kLinuxShared},
        LocateCase{"IbusFolderAlone",
                   [](FakeRimePlatform& p) {
                       p.files = {kIbus};
                       // An existing folder outweighs an installed program: fcitx5 can be started
                       // here, but only ibus has a folder, so ibus is chosen.
                       p.programs[QStringLiteral("fcitx5")] = QStringLiteral("/usr/bin/fcitx5");
                   },
                   FrontEnd::Ibus, kIbus, kLinuxShared},
        LocateCase{"XdgFoldersAsTheFrontEndsReadThem",
                   [](FakeRimePlatform& p) {
                       // Both variables are set, but only the ibus folder exists below them.
                       // /data/fcitx5/rime is missing, so the search goes on to /cfg/ibus/rime.
                       p.variables[QStringLiteral("XDG_CONFIG_HOME")] = QStringLiteral("/cfg");
                       p.variables[QStringLiteral("XDG_DATA_HOME")] = QStringLiteral("/data");
                       p.files = {QStringLiteral("/cfg/ibus/rime")};
                   },
                   FrontEnd::Ibus, QStringLiteral("/cfg/ibus/rime"), kLinuxShared},
        LocateCase{"NoFolderIbusInstalled",
                   [](FakeRimePlatform& p) {
                       // Without any folder the installed program decides, and the answer is the
                       // folder ibus would use although it does not exist yet. The next row has no
                       // program either: the front end is None, but the fcitx5 folder is still
                       // given.
                       p.programs[QStringLiteral("ibus")] = QStringLiteral("/usr/bin/ibus");
                   },
                   FrontEnd::Ibus, kIbus, kLinuxShared},
        LocateCase{"NothingInstalled", [](FakeRimePlatform&) {}, FrontEnd::None, kFcitx5,
                   kLinuxShared}),
    [](const auto& info) { return std::string(info.param.name); });

struct CommandCase {
    const char* name;
    std::function<void(FakeRimePlatform&)> arrange;
    QString program; // empty: no program
    QStringList arguments;
    QString failure; // not empty: no command, and this is why
    // Left out by rows that start a program. It is compared all the same, so those rows also check
    // that no bus call is returned beside the program.
    std::optional<BusCall> busCall = {};
};

class DeployCommandChoice : public ::testing::TestWithParam<CommandCase> {};

// The install is not written by hand but located from the same platform, so a row also depends on
// the rules tested above.
TEST_P(DeployCommandChoice, NamesTheProgramAndItsArguments)
{
    const CommandCase& c = GetParam();
    FakeRimePlatform platform;
    c.arrange(platform);
    const RimeInstall install = locateRime(platform);
    // A row with a failure text expects a throw and ends here, so its empty program and arguments
    // are not compared.
    if (!c.failure.isEmpty()) {
        try {
            deployCommand(platform, install);
            // Reached only when deployCommand returned normally; without it a missing exception
            // would let the row pass.
            ADD_FAILURE() << "expected no command";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), c.failure);
        }
        return;
    }
    const DeployCommand command = deployCommand(platform, install);
    EXPECT_EQ(command.program, c.program);
    EXPECT_EQ(command.arguments, c.arguments);
    EXPECT_EQ(command.busCall, c.busCall);
}

// Has no closing backslash, so the rows below add one before the program name.
const QString kWeaselRoot = QStringLiteral("C:\\Program Files\\Rime\\weasel-0.15.0");

INSTANTIATE_TEST_SUITE_P(
    Cases, DeployCommandChoice,
    ::testing::Values(
        CommandCase{
            "WeaselDeployer",
            [](FakeRimePlatform& p) {
                p = windows();
                p.registry[{kMachineKey, QStringLiteral("WeaselRoot"), RegistryView::Bits64}] =
                    kWeaselRoot;
                // The deployer sits directly in the root, beside the data folder and not in it,
                // and has to exist as a file to be chosen.
                p.files = {kWeaselRoot + QStringLiteral("\\WeaselDeployer.exe")};
            },
            kWeaselRoot + QStringLiteral("\\WeaselDeployer.exe"),
            {QStringLiteral("/deploy")},
            {}},
        CommandCase{
            "WeaselDeployerMissing",
            [](FakeRimePlatform& p) {
                p = windows();
                // The registry names a root but no file is listed, so the failure gives the full
                // path that was looked for. The next row has no root at all and gets the message
                // that Weasel is not installed.
                p.registry[{kMachineKey, QStringLiteral("WeaselRoot"), RegistryView::Bits32}] =
                    kWeaselRoot;
            },
            {},
            {},
            QStringLiteral("没有找到 ") + kWeaselRoot + QStringLiteral("\\WeaselDeployer.exe")},
        CommandCase{"WeaselNotInstalled",
                    [](FakeRimePlatform& p) { p = windows(); },
                    {},
                    {},
                    QStringLiteral("没有找到 Rime 前端（小狼毫未安装）")},
        CommandCase{"SquirrelReload",
                    [](FakeRimePlatform& p) {
                        p.system = OperatingSystem::MacOS;
                        // The front end is Squirrel on any macOS platform; this file is what makes
                        // a command possible. Without it, in the next row, the same system gives a
                        // failure.
                        p.files = {QStringLiteral(
                            "/Library/Input Methods/Squirrel.app/Contents/MacOS/Squirrel")};
                    },
                    QStringLiteral("/Library/Input Methods/Squirrel.app/Contents/MacOS/Squirrel"),
                    {QStringLiteral("--reload")},
                    {}},
        CommandCase{"SquirrelNotInstalled",
                    [](FakeRimePlatform& p) { p.system = OperatingSystem::MacOS; },
                    {},
                    {},
                    QStringLiteral("没有找到 Rime 前端（鼠须管未安装）")},
        // Called by the program itself: no dbus-send needed.
        CommandCase{"Fcitx5DeployOverDBus",
                    [](FakeRimePlatform& p) { p.files = {kFcitx5}; },
                    {},
                    {},
                    {},
                    BusCall{QStringLiteral("org.fcitx.Fcitx5"),
                            QStringLiteral("/controller"),
                            QStringLiteral("org.fcitx.Fcitx.Controller1"),
                            QStringLiteral("SetConfig"),
                            {{QStringLiteral("fcitx://config/addon/rime/deploy"), false},
                             {QString(), true}}}},
        CommandCase{"IbusRestart",
                    [](FakeRimePlatform& p) {
                        // The two lines do different work: the folder makes ibus the front end,
                        // and the program entry supplies the full path that is started.
                        p.files = {kIbus};
                        p.programs[QStringLiteral("ibus")] = QStringLiteral("/usr/bin/ibus");
                    },
                    QStringLiteral("/usr/bin/ibus"),
                    {QStringLiteral("restart")},
                    {}},
        CommandCase{
            "NoFrontEnd", [](FakeRimePlatform&) {}, {}, {}, QStringLiteral("没有找到 Rime 前端")}),
    [](const auto& info) { return std::string(info.param.name); });

// The phrase file opened when no other is remembered, from injected environment,
// registry and folders: USERPROFILE decides on every system, except that Weasel's
// RimeUserDir comes first on Windows; without USERPROFILE the Rime user folder does.
TEST(DefaultPhraseFile, ChosenByTheSystemsRules)
{
    const QString kRimeUserDir = QStringLiteral("RimeUserDir");
    // Values are read as UTF-8 because some rows use Chinese folder names; the variable names are
    // plain ASCII.
    const auto set = [](FakeRimePlatform& p, const char* name, const char* value) {
        p.variables[QString::fromLatin1(name)] = QString::fromUtf8(value);
    };
    // The rows run inside this one test, so their functions can capture the locals above by
    // reference.
    const struct {
        const char* name;
        std::function<void(FakeRimePlatform&)> arrange;
        QString expected;
    } cases[] = {
        {"Windows: RimeUserDir first",
         [&](FakeRimePlatform& p) {
             p = windows();
             // Comes before USERPROFILE, which windows() has set as well. The closing backslash
             // must not be doubled before custom_phrase.txt.
             p.registry[{kUserKey, kRimeUserDir, RegistryView::Native}] =
                 QStringLiteral("D:\\同步\\Rime\\");
         },
         QStringLiteral("D:\\同步\\Rime\\custom_phrase.txt")},
        {"Windows: an empty RimeUserDir counts as none",
         [&](FakeRimePlatform& p) {
             p = windows();
             p.registry[{kUserKey, kRimeUserDir, RegistryView::Native}] = QString();
         },
         QStringLiteral("C:\\Users\\li\\AppData\\Roaming\\Rime\\custom_phrase.txt")},
        {"Windows: the profile, its closing backslash not doubled",
         [&](FakeRimePlatform& p) {
             // windows() already sets USERPROFILE to C:\Users\li, so the row's own value has to be
             // set after it.
             p = windows();
             set(p, "USERPROFILE", "C:\\Users\\张 三\\");
         },
         QStringLiteral("C:\\Users\\张 三\\AppData\\Roaming\\Rime\\custom_phrase.txt")},
        {"Windows: neither, below the home folder",
         [&](FakeRimePlatform& p) {
             // Built by hand because windows() would bring a USERPROFILE; here only the home
             // folder is left to build the path from.
             p.system = OperatingSystem::Windows;
             p.home = QStringLiteral("C:\\Users\\li");
         },
         QStringLiteral("C:\\Users\\li\\AppData\\Roaming\\Rime\\custom_phrase.txt")},
        {"Linux: the profile even beside an fcitx5 folder and a registry value",
         [&](FakeRimePlatform& p) {
             set(p, "USERPROFILE", "/home/张三");
             set(p, "XDG_DATA_HOME", "/data");
             // Everything that could compete is present, even a phrase file in the fcitx5 folder,
             // and the profile still decides.
             p.files = {kFcitx5, QStringLiteral("/data/fcitx5/rime"),
                        kFcitx5 + QStringLiteral("/custom_phrase.txt")};
             // RimeUserDir is a Windows rule; on Linux the value must be ignored even if the
             // platform can answer for it.
             p.registry[{kUserKey, kRimeUserDir, RegistryView::Native}] = QStringLiteral("/x");
         },
         QStringLiteral("/home/张三/AppData/Roaming/Rime/custom_phrase.txt")},
        {"Linux: a profile with a closing slash",
         [&](FakeRimePlatform& p) { set(p, "USERPROFILE", "/home/li/"); },
         QStringLiteral("/home/li/AppData/Roaming/Rime/custom_phrase.txt")},
        {"Linux: an empty profile gives a relative path, not one at the root",
         [&](FakeRimePlatform& p) { set(p, "USERPROFILE", ""); },
         QStringLiteral("AppData/Roaming/Rime/custom_phrase.txt")},
        {"Linux without a profile: nothing there, nothing installed", [](FakeRimePlatform&) {},
         kFcitx5 + QStringLiteral("/custom_phrase.txt")},
        {"Linux without a profile: the ibus folder alone",
         [](FakeRimePlatform& p) { p.files = {kIbus}; },
         kIbus + QStringLiteral("/custom_phrase.txt")},
        {"Linux without a profile: fcitx5 before ibus",
         [](FakeRimePlatform& p) {
             // Both folders exist and ibus is named first, so the expected fcitx5 cannot come from
             // the order in this row.
             p.files = {kIbus, kFcitx5};
         },
         kFcitx5 + QStringLiteral("/custom_phrase.txt")},
        {"Linux without a profile: ibus installed, no folder yet",
         [](FakeRimePlatform& p) {
             // The path is given although the ibus folder does not exist, so a caller may get a
             // phrase file whose folder is still to be made.
             p.programs[QStringLiteral("ibus")] = QStringLiteral("/usr/bin/ibus");
         },
         kIbus + QStringLiteral("/custom_phrase.txt")},
        {"Linux without a profile: XDG_DATA_HOME",
         [&](FakeRimePlatform& p) {
             set(p, "XDG_DATA_HOME", "/data");
             // The variable moves the fcitx5 folder to /data, and that folder keeps its place
             // before the ibus one.
             p.files = {QStringLiteral("/data/fcitx5/rime"), kIbus};
         },
         QStringLiteral("/data/fcitx5/rime/custom_phrase.txt")},
        {"Linux without a profile: XDG_CONFIG_HOME",
         [&](FakeRimePlatform& p) {
             set(p, "XDG_CONFIG_HOME", "/cfg");
             // Both ibus folders exist. XDG_CONFIG_HOME replaces /home/user/.config and is not
             // searched in addition to it, so /cfg wins.
             p.files = {QStringLiteral("/cfg/ibus/rime"), kIbus};
         },
         QStringLiteral("/cfg/ibus/rime/custom_phrase.txt")},
        {"Linux without a profile: empty XDG variables are unset ones",
         [&](FakeRimePlatform& p) {
             set(p, "XDG_DATA_HOME", "");
             set(p, "XDG_CONFIG_HOME", "");
             // Taken literally, the empty variables would lead to paths without the home folder;
             // the default ibus folder has to be found instead.
             p.files = {kIbus};
         },
         kIbus + QStringLiteral("/custom_phrase.txt")},
        {"macOS: the profile",
         [&](FakeRimePlatform& p) {
             // The profile comes before Squirrel's own folder, and the path uses forward slashes
             // as on Linux.
             p.system = OperatingSystem::MacOS;
             set(p, "USERPROFILE", "/Users/li");
         },
         QStringLiteral("/Users/li/AppData/Roaming/Rime/custom_phrase.txt")},
        {"macOS without a profile: Squirrel's folder",
         [](FakeRimePlatform& p) {
             p.system = OperatingSystem::MacOS;
             p.home = QStringLiteral("/Users/li");
         },
         QStringLiteral("/Users/li/Library/Rime/custom_phrase.txt")},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since all rows share one test. The platform is made
        // anew for each, so nothing arranged for one row reaches the next.
        SCOPED_TRACE(c.name);
        FakeRimePlatform platform;
        c.arrange(platform);
        EXPECT_EQ(defaultPhraseFile(platform), c.expected);
    }
}

} // namespace

// The profile is joined like path components, by the separator asked for; which
// systems use it, and before what, locateRime and defaultPhraseFile decide (above).
TEST(RimeFolderInUserProfile, JoinsLikePathComponents)
{
    struct Case {
        QString profile;
        // Given by the caller and not taken from the running system, so the Windows rows can be
        // checked on any computer.
        QChar separator;
        QString expected;
    };
    // One separator is added only where the profile does not already close with one. C:/Users/li/
    // with a backslash asked for shows two rules: a closing slash counts as a separator too, and
    // the profile's own slashes stay as they are. An empty profile gets no leading separator,
    // which would turn the relative path into one at the root.
    const Case cases[] = {
        {QStringLiteral("/home/张三"), u'/', QStringLiteral("/home/张三/AppData/Roaming/Rime")},
        {QStringLiteral("/home/zhang/"), u'/', QStringLiteral("/home/zhang/AppData/Roaming/Rime")},
        {QStringLiteral("C:\\Users\\张 三"), u'\\',
         QStringLiteral("C:\\Users\\张 三\\AppData\\Roaming\\Rime")},
        {QStringLiteral("C:\\Users\\li\\"), u'\\',
         QStringLiteral("C:\\Users\\li\\AppData\\Roaming\\Rime")},
        {QStringLiteral("C:/Users/li/"), u'\\',
         QStringLiteral("C:/Users/li/AppData\\Roaming\\Rime")},
        {QString(), u'/', QStringLiteral("AppData/Roaming/Rime")},
        {QString(), u'\\', QStringLiteral("AppData\\Roaming\\Rime")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.toStdString());
        EXPECT_EQ(rimeFolderInUserProfile(c.profile, c.separator), c.expected);
    }
}
