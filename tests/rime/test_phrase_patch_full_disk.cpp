// Turning the phrase file on in a schema replaces its *.custom.yaml; on a disk that
// cannot take the new file, the old one stays and the failure names it.

#include "base/atomic_file.h"
#include "base/backup_store.h"
#include "base/failure.h"
#include "rime/phrase_patch.h"
#include "support/print_qstring.h"
#include "support/scratch_mount.h"
#include "support/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>

using tovalune::Failure;
using tovalune::testing::ScratchMount;
using tovalune::testing::TempDir;
using namespace tovalune::rime;

TEST(EnablePhraseFileOnAFullDisk, TheOldCustomFileStaysAndIsNamed)
{
    // A disk this small is quick to fill and keeps the shortage away from the real file systems.
    ScratchMount disk(1024 * 1024);
    // Mounting can be impossible where the test runs; the test is then skipped with the reason,
    // not failed.
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason();
    // Folders and the old file have to be there before fill(), since nothing more fits afterwards.
    ASSERT_TRUE(QDir().mkpath(disk.path(QStringLiteral("user/build"))));
    ASSERT_TRUE(QDir().mkpath(disk.path(QStringLiteral("shared/build"))));
    const RimeInstall install{FrontEnd::Fcitx5, disk.path(QStringLiteral("user")),
                              disk.path(QStringLiteral("shared"))};
    const QByteArray old = "patch:\n  menu/page_size: 9\n";
    const QString customFile = disk.write(QStringLiteral("user/wubi86.custom.yaml"), old);
    // Backups go to a folder of their own instead of a path on the filled disk, so that the write
    // of the custom file is the step that runs out of space.
    const TempDir backups;
    disk.fill();

    // Stays empty when nothing is thrown, so the comparison below also fails if the call wrongly
    // succeeds.
    QString description;
    try {
        enablePhraseFile(install, QStringLiteral("wubi86"),
                         disk.path(QStringLiteral("user/custom_phrase.txt")),
                         [&backups](const QString& path) {
                             return tovalune::BackupStore(backups.path(QString()), 50)
                                 .backupBeforeWrite(path)
                                 .value_or(QString());
                         });
    } catch (const Failure& failure) {
        description = failure.description();
    }

    // The reason comes from qt_error_string, so the expected text follows the wording of the
    // system the test runs on.
    EXPECT_EQ(description, QStringLiteral("无法写入 %1：磁盘空间不足（%2）")
                               .arg(QDir::toNativeSeparators(customFile), qt_error_string(ENOSPC)));
    EXPECT_EQ(TempDir::read(customFile), old);
}
