// The base of a three-way merge: kept per phrase file and installation, private, and
// absent before the first merge.

#include "base/sync_base_store.h"
#include "support/temp_dir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tovalune;
using namespace Qt::StringLiterals;
using tovalune::testing::TempDir;

TEST(SyncBaseStore, KeepsOneBasePerFileAndInstallationForTheUserAlone)
{
    TempDir dir;
    const SyncBaseStore store(dir.path(u"data/sync-bases"_s));
    const QString table = dir.path(u"rime/custom_phrase.txt"_s);
    const QString other = dir.path(u"copy/custom_phrase.txt"_s);
    EXPECT_FALSE(store.base(table, u"office"_s)) << "nothing before the first merge";

    // The three writes differ in one respect at a time: the same table for two installations, then
    // the same installation for a second table. Both tables are named custom_phrase.txt, so a
    // store that went by the file name alone would fail at the reads below.
    store.remember(table, u"office"_s, "甲\ta\t1\n");
    store.remember(table, u"../home"_s, "乙\tb\t1\n");
    store.remember(other, u"office"_s, "丙\tc\t1\n");
    EXPECT_EQ(store.base(table, u"office"_s), QByteArray("甲\ta\t1\n"));
    EXPECT_EQ(store.base(table, u"../home"_s), QByteArray("乙\tb\t1\n"));
    EXPECT_EQ(store.base(other, u"office"_s), QByteArray("丙\tc\t1\n"));
    store.remember(table, u"office"_s, "丁\td\t1\n");
    EXPECT_EQ(store.base(table, u"office"_s), QByteArray("丁\td\t1\n")) << "replaced whole";

    // This installation's name holds dots and a slash, and the path given for it must still begin
    // with the store's own folder.
    const QString path = store.pathFor(table, u"../home"_s);
    EXPECT_TRUE(path.startsWith(dir.path(u"data/sync-bases/"_s))) << path.toStdString();
#ifdef Q_OS_UNIX
    // Qt gives each class of user one hex digit, so 0x0077 picks out the group and other bits.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, QFileDevice::Permissions())
        << "readable by the user alone";
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x0077,
              QFileDevice::Permissions());
#endif
}
