// Rime's sync folder as installation.yaml names it, and the copies other installations
// left there.

#include "base/failure.h"
#include "rime/sync_folder.h"
#include "support/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tovalune;
using namespace Qt::StringLiterals;
using tovalune::testing::TempDir;

namespace {

// One installation.yaml and the setup expected from it. When id holds nothing, syncFolder is not
// compared.
struct SetupCase {
    const char* name;
    QByteArray yaml;           // installation.yaml; empty: no file
    std::optional<QString> id; // nothing: no setup
    QString syncFolder;        // relative to the test folder
};

class SyncSetupCases : public ::testing::TestWithParam<SetupCase> {};

TEST_P(SyncSetupCases, AreReadAsRimeWritesThem)
{
    const SetupCase& c = GetParam();
    TempDir dir;
    const QString user = dir.path(u"rime"_s);
    // The folder is made even when no file goes into it, so that the NoFile row tests a missing
    // file and not a missing folder.
    ASSERT_TRUE(QDir().mkpath(user));
    if (!c.yaml.isEmpty())
        dir.write(u"rime/installation.yaml"_s, c.yaml);
    const std::optional<rime::SyncSetup> setup = rime::readSyncSetup(user);
    // Stops the test on a mismatch, so past the next check both setup and c.id hold a value and
    // may be dereferenced.
    ASSERT_EQ(setup.has_value(), c.id.has_value());
    if (!setup)
        return;
    EXPECT_EQ(setup->installationId, *c.id);
    // A relative sync_dir counts from the user folder: "../cloud/sync" read in <dir>/rime gives
    // <dir>/cloud/sync. The expected path is cleaned because the result is compared as text.
    EXPECT_EQ(setup->syncFolder, QDir::cleanPath(dir.path(c.syncFolder)));
}

// A missing or empty sync_dir falls back to "sync" in the user folder. Without an installation_id,
// or with a list where a map belongs, there is no setup at all, and that is not a failure.
INSTANTIATE_TEST_SUITE_P(
    Installations, SyncSetupCases,
    ::testing::Values(
        // Rime's own file after a first deployment: a generated id, no sync_dir.
        SetupCase{"Generated",
                  "distribution_code_name: fcitx-rime\ninstallation_id: "
                  "\"4b0a1a58-7d7e-4e2b-a0d4-2bb0d6cfd0a1\"\nrime_version: 1.8.5\n",
                  u"4b0a1a58-7d7e-4e2b-a0d4-2bb0d6cfd0a1"_s, u"rime/sync"_s},
        SetupCase{"NamedWithRelativeFolder", "installation_id: office\nsync_dir: ../cloud/sync\n",
                  u"office"_s, u"cloud/sync"_s},
        SetupCase{"EmptySyncDir", "installation_id: home\nsync_dir: ''\n", u"home"_s,
                  u"rime/sync"_s},
        SetupCase{"NoFile", "", std::nullopt, QString()},
        SetupCase{"NoId", "sync_dir: /tmp/x\n", std::nullopt, QString()},
        SetupCase{"NotAMap", "- office\n", std::nullopt, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SyncSetup, AnAbsoluteFolderIsKeptAndBrokenYamlIsReported)
{
    TempDir dir;
    const QString user = dir.path(u"rime"_s);
    ASSERT_TRUE(QDir().mkpath(user));
    // Folder and id are Chinese so that a wrong decoding of the UTF-8 file would show in the
    // paths.
    const QString cloud = dir.path(u"网盘/RimeSync"_s);
    dir.write(u"rime/installation.yaml"_s,
              "installation_id: 办公室\nsync_dir: \"" + cloud.toUtf8() + "\"\n");
    const std::optional<rime::SyncSetup> setup = rime::readSyncSetup(user);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->installationId, u"办公室"_s);
    EXPECT_EQ(setup->syncFolder, cloud);
    // The own copy lies at sync folder, then installation id, then file name.
    EXPECT_EQ(rime::ownCopyPath(*setup, u"custom_phrase.txt"_s),
              cloud + u"/办公室/custom_phrase.txt"_s);

    // Replaces the good file with one that is not YAML. This throws, while a missing file or a
    // missing id only gives no setup.
    dir.write(u"rime/installation.yaml"_s, "installation_id: [office\n");
    EXPECT_THROW(rime::readSyncSetup(user), Failure);
}

// A sync_dir written on Windows names the same folder wherever it is read: a drive or a
// share is absolute, its separators are '/', its Chinese names kept.
TEST(SyncSetup, WindowsFoldersAreReadAsWindowsWritesThem)
{
    // The second row loses its trailing '/' but keeps the small drive letter. In the last one
    // "王\.." cancels out, leaving C:/Users/公用/sync.
    const struct {
        QString syncDir;
        QString folder;
    } cases[] = {
        {u"D:\\云盘\\RimeSync"_s, u"D:/云盘/RimeSync"_s},
        {u"d:/云盘/RimeSync/"_s, u"d:/云盘/RimeSync"_s},
        {u"\\\\nas\\共享\\Rime"_s, u"//nas/共享/Rime"_s},
        {u"C:\\Users\\王\\..\\公用\\sync"_s, u"C:/Users/公用/sync"_s},
    };
    for (const auto& c : cases) {
        // The user folder is a Unix path, so a drive or share wrongly taken as relative would show
        // up with /home/w in front. The function is called directly, without an installation.yaml.
        EXPECT_EQ(rime::resolveSyncFolder(u"/home/w/.local/share/fcitx5/rime"_s, c.syncDir),
                  c.folder)
            << c.syncDir.toStdString();
    }

    TempDir dir;
    const QString user = dir.path(u"rime"_s);
    ASSERT_TRUE(QDir().mkpath(user));
    // As a user writes it: a plain scalar, backslashes and all.
    dir.write(u"rime/installation.yaml"_s,
              "installation_id: 办公室电脑\nsync_dir: D:\\云盘\\RimeSync\n");
    const std::optional<rime::SyncSetup> setup = rime::readSyncSetup(user);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->installationId, u"办公室电脑"_s);
    EXPECT_EQ(setup->syncFolder, u"D:/云盘/RimeSync"_s);
    // Both sides are converted, so the comparison holds whichever separator ownCopyPath uses.
    EXPECT_EQ(QDir::toNativeSeparators(rime::ownCopyPath(*setup, u"custom_phrase.txt"_s)),
              QDir::toNativeSeparators(u"D:/云盘/RimeSync/办公室电脑/custom_phrase.txt"_s));
}

// Two computers given the same installation_id share one folder in the sync folder, and
// Rime's sync of either overwrites the other's copies. The installation.yaml Rime copies
// there tells which installation wrote last.
TEST(SyncFolder, AnotherInstallationWithTheSameIdIsToldByItsInstallationFile)
{
    // This installation's own file, and the one each copy is measured against. Its relative
    // sync_dir puts the shared folder at rime/sync/office.
    const QByteArray weasel = "distribution_code_name: Weasel\ninstall_time: \"Mon Dec  1 "
                              "09:00:00 2025\"\ninstallation_id: office\nsync_dir: sync\n";
    // A different install_time or a different distribution_code_name marks another installation; a
    // changed update_time does not. A copy that has neither field, cannot be parsed or does not
    // exist counts as false, so only a clear difference is reported.
    const struct {
        const char* name;
        QByteArray copy; // installation.yaml in sync/office; empty: none
        bool usedByAnother;
    } cases[] = {
        {"this installation's own, updated since", weasel + "update_time: \"today\"\n", false},
        {"installed at another time",
         "distribution_code_name: Weasel\ninstall_time: \"Tue Mar  3 20:00:00 "
         "2026\"\ninstallation_id: office\n",
         true},
        {"another front end", "distribution_code_name: fcitx-rime\ninstallation_id: office\n",
         true},
        {"too little to tell", "installation_id: office\n", false},
        {"not Rime's file", "installation_id: [office\n", false},
        {"no file", "", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.path(u"rime/sync/office"_s)));
        dir.write(u"rime/installation.yaml"_s, weasel);
        if (!c.copy.isEmpty())
            dir.write(u"rime/sync/office/installation.yaml"_s, c.copy);
        const std::optional<rime::SyncSetup> setup = rime::readSyncSetup(dir.path(u"rime"_s));
        ASSERT_TRUE(setup);
        EXPECT_EQ(rime::ownFolderUsedByAnother(dir.path(u"rime"_s), *setup), c.usedByAnother)
            << c.name;
    }
}

// The sync folder holds six folders, and only home and laptop count. office has a copy but is this
// installation's own id, tablet has a folder in the file's place, empty has another file, and the
// folder named custom_phrase.txt holds nothing.
TEST(SyncFolder, OtherInstallationsCopiesAreTheirFoldersHoldingTheFile)
{
    TempDir dir;
    const QString sync = dir.path(u"sync"_s);
    for (const QString& folder :
         {u"home"_s, u"laptop"_s, u"office"_s, u"tablet"_s, u"empty"_s, u"custom_phrase.txt"_s})
        ASSERT_TRUE(QDir().mkpath(sync + u'/' + folder));
    for (const QString& id : {u"home"_s, u"laptop"_s, u"office"_s})
        dir.write(u"sync/"_s + id + u"/custom_phrase.txt"_s, "x\tx\t1\n");
    // A folder where the file's name is a folder holds no copy.
    ASSERT_TRUE(QDir().mkpath(sync + u"/tablet/custom_phrase.txt"_s));
    dir.write(u"sync/empty/other.txt"_s, "x\tx\t1\n");

    const std::vector<rime::SyncedCopy> copies =
        rime::otherInstallationsCopies({u"office"_s, sync}, u"custom_phrase.txt"_s);
    // Must stop the test on a wrong count, because the lines below index into the vector. They
    // also expect home before laptop.
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].installationId, u"home"_s);
    EXPECT_EQ(copies[0].path, sync + u"/home/custom_phrase.txt"_s);
    EXPECT_EQ(copies[1].installationId, u"laptop"_s);
    // A sync folder that does not exist yet gives an empty list, not a failure.
    EXPECT_TRUE(rime::otherInstallationsCopies({u"office"_s, dir.path(u"missing"_s)},
                                               u"custom_phrase.txt"_s)
                    .empty());
}

} // namespace
