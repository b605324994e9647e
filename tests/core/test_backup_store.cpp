/*
 * Checks the copies kept of a file before it changes, on two paths through BackupStore.
 * backupBeforeWrite copies the file as it stands and throws when it cannot; replaceWithBackup
 * writes the new bytes itself, keeps the old ones as a copy and reports a failed copy without
 * stopping the write. Both fill the per-file folder that folderFor names and list reads back
 * newest first, under the limit given to the constructor, so the tests compare that list with what
 * was written. The last tests take a FileFingerprint, change the file and ask whether it still
 * matches.
 */
#include "base/backup_store.h"
#include "base/failure.h"
#include "base/file_fingerprint.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <span>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace tovalune;
using tovalune::testing::TempDir;

namespace {

QStringList contentsOf(const QList<BackupEntry>& entries)
{
    QStringList contents;
    for (const BackupEntry& entry : entries)
        contents.append(QString::fromUtf8(TempDir::read(entry.path)));
    return contents;
}

} // namespace

TEST(BackupStore, CopiesTheFileIntoAFolderOfItsOwnNamedByTime)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("custom_phrase.txt"), "old content");
    const BackupStore store(dir.path(QStringLiteral("backups")), 50);
    // One millisecond of slack for the lower bound, as the time in a copy's name goes no finer
    // than that.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);

    const std::optional<QString> copy = store.backupBeforeWrite(file);

    ASSERT_TRUE(copy);
    EXPECT_EQ(TempDir::read(*copy), "old content");
    EXPECT_EQ(TempDir::read(file), "old content") << "the original is not touched";
    const QFileInfo info(*copy);
    EXPECT_EQ(info.absolutePath(), QDir(store.folderFor(file)).absolutePath());
    // The file's name, a dash and eight hex digits, as in custom_phrase.txt-0a1b2c3d. The name
    // alone would not do, since files in different folders can share it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^custom_phrase\\.txt-[0-9a-f]{8}$"))
                    .match(QFileInfo(store.folderFor(file)).fileName())
                    .hasMatch())
        << store.folderFor(file).toStdString();
    // A name such as 2026-12-17_09-05-03-042.txt: fields of fixed width from year to millisecond,
    // so names sort by time, and no colons, which Windows does not allow in file names.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d-\\d{3}\\.txt$"))
                    .match(info.fileName())
                    .hasMatch())
        << info.fileName().toStdString();
    const QList<BackupEntry> listed = store.list(file);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].path, info.absoluteFilePath());
    EXPECT_GE(listed[0].time, before);
    EXPECT_LE(listed[0].time, QDateTime::currentDateTime());
    // Only the copy is there: no temporary file left behind.
    EXPECT_EQ(QDir(store.folderFor(file)).entryList(QDir::Files).size(), 1);
}

#ifdef Q_OS_UNIX
namespace {

// The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file
// type. If stat fails, the failure is recorded and the zeroed struct gives mode 0.
int modeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return static_cast<int>(status.st_mode & 07777);
}

} // namespace

// A copy is as private as the file can be: the user's alone, in folders only the user can
// enter, whatever the file's own mode and the umask allow, and folders an earlier
// version left open are closed by the next backup.
TEST(BackupStore, CopiesAndTheirFoldersAreForTheUserAlone)
{
    // The umask belongs to the whole process, so the guard puts the old one back even when an
    // ASSERT returns early. With 022 a plainly created file would be readable by others, which
    // gives the 0600 checks something to catch.
    const mode_t oldMask = ::umask(022);
    const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
    TempDir dir;
    const QString root = dir.path(QStringLiteral("backups"));
    const BackupStore store(root, 50);
    for (const int fileMode : {0644, 0600, 0666}) {
        SCOPED_TRACE(fileMode);
        // The content is the mode in decimal (0644 gives 420, 0600 gives 384), so each round
        // changes the file. With equal content the newest copy would be reused and the later
        // rounds would prove nothing about new copies.
        const QString file =
            dir.write(QStringLiteral("custom_phrase.txt"), QByteArray::number(fileMode));
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), static_cast<mode_t>(fileMode)), 0);
        const std::optional<QString> copy = store.backupBeforeWrite(file);
        ASSERT_TRUE(copy);
        EXPECT_EQ(modeOf(*copy), 0600);
        EXPECT_EQ(modeOf(store.folderFor(file)), 0700);
        EXPECT_EQ(modeOf(root), 0700);
        EXPECT_EQ(modeOf(file), fileMode) << "the original keeps its mode";
    }

    const QString other = dir.write(QStringLiteral("other.txt"), "x");
    ASSERT_TRUE(QDir().mkpath(store.folderFor(other)));
    // Opens the root, closed by the rounds above, and the folder made beforehand for other.txt, so
    // the next backup has to tighten two folders that already exist.
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(store.folderFor(other)).constData(), 0755), 0);
    const std::optional<QString> copy = store.backupBeforeWrite(other);
    ASSERT_TRUE(copy);
    EXPECT_EQ(modeOf(*copy), 0600);
    EXPECT_EQ(modeOf(store.folderFor(other)), 0700);
    EXPECT_EQ(modeOf(root), 0700);
}
#endif

TEST(BackupStore, FilesOfOneNameInTwoFoldersKeepApart)
{
    TempDir dir;
    QDir().mkpath(dir.path(QStringLiteral("a")));
    QDir().mkpath(dir.path(QStringLiteral("b")));
    const QString first = dir.write(QStringLiteral("a/custom_phrase.txt"), "a");
    const QString second = dir.write(QStringLiteral("b/custom_phrase.txt"), "b");
    const BackupStore store(dir.path(QStringLiteral("backups")), 50);
    store.backupBeforeWrite(first);
    store.backupBeforeWrite(second);
    EXPECT_NE(store.folderFor(first), store.folderFor(second));
    EXPECT_EQ(contentsOf(store.list(first)), QStringList{QStringLiteral("a")});
    EXPECT_EQ(contentsOf(store.list(second)), QStringList{QStringLiteral("b")});
}

TEST(BackupStore, ACopyIdenticalToTheNewestIsNotMadeAgain)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("t.txt"), "same");
    const BackupStore store(dir.path(QStringLiteral("backups")), 50);
    const std::optional<QString> first = store.backupBeforeWrite(file);
    // The file has not changed in between, so the path of the existing copy comes back, not
    // nullopt, which stands for no copy.
    const std::optional<QString> again = store.backupBeforeWrite(file);
    EXPECT_EQ(again, first) << "the newest copy already holds this content";
    EXPECT_EQ(store.list(file).size(), 1);

    dir.write(QStringLiteral("t.txt"), "changed");
    store.backupBeforeWrite(file);
    dir.write(QStringLiteral("t.txt"), "same");
    store.backupBeforeWrite(file);
    // Only the newest copy counts: going back to older content is a new copy.
    EXPECT_EQ(
        contentsOf(store.list(file)),
        (QStringList{QStringLiteral("same"), QStringLiteral("changed"), QStringLiteral("same")}));
}

TEST(BackupStore, KeepsTheNewestCopiesNewestFirst)
{
    TempDir dir;
    const QString file = dir.path(QStringLiteral("t.txt"));
    const BackupStore store(dir.path(QStringLiteral("backups")), 3);
    // Faster than the clock's millisecond: copies of one millisecond keep their order.
    for (int i = 1; i <= 5; ++i) {
        // A new number each round, because unchanged content would add no copy.
        dir.write(QStringLiteral("t.txt"), QByteArray::number(i));
        ASSERT_TRUE(store.backupBeforeWrite(file));
    }
    EXPECT_EQ(contentsOf(store.list(file)),
              (QStringList{QStringLiteral("5"), QStringLiteral("4"), QStringLiteral("3")}));
    EXPECT_EQ(QDir(store.folderFor(file)).entryList(QDir::Files).size(), 3);
}

TEST(BackupStore, NothingToCopyOrBackupsOff)
{
    TempDir dir;
    const BackupStore store(dir.path(QStringLiteral("backups")), 50);
    // A missing file, and below it a folder in the file's place, are no error: there is nothing to
    // copy and the caller gets nullopt.
    EXPECT_EQ(store.backupBeforeWrite(dir.path(QStringLiteral("missing.txt"))), std::nullopt);
    QDir().mkpath(dir.path(QStringLiteral("folder.txt")));
    EXPECT_EQ(store.backupBeforeWrite(dir.path(QStringLiteral("folder.txt"))), std::nullopt);

    const QString file = dir.write(QStringLiteral("t.txt"), "x");
    // A limit of 0 turns copies off, even for a file that could be copied.
    const BackupStore off(dir.path(QStringLiteral("backups")), 0);
    EXPECT_EQ(off.backupBeforeWrite(file), std::nullopt);
    // Covers the calls above together: none of them may create the backups folder when no copy is
    // taken.
    EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("backups"))));
}

TEST(BackupStore, AFolderThatCannotBeCreatedFailsAndLeavesTheFile)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("t.txt"), "keep me");
    // The backups root is a file, so no folder can be made below it.
    dir.write(QStringLiteral("backups"), "not a folder");
    const BackupStore store(dir.path(QStringLiteral("backups")), 50);
    try {
        store.backupBeforeWrite(file);
        FAIL() << "expected a failure";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.description().contains(QStringLiteral("无法创建备份文件夹")))
            << failure.description().toStdString();
    }
    EXPECT_EQ(TempDir::read(file), "keep me");
    EXPECT_TRUE(store.list(file).isEmpty());
}

#ifdef Q_OS_LINUX
TEST(BackupStore, ACopyThatCannotBeWrittenFails)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("t.txt"), "keep me");
    const BackupStore store(dir.path(QStringLiteral("backups")), 50);
    // A folder where no file can be created, whatever the rights of the test: writes
    // fail there as on a full disk.
    QDir().mkpath(dir.path(QStringLiteral("backups")));
    // Put where the store looks for this file's folder, so a directory is already there and,
    // unlike in the test above, the root is a real folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self"), store.folderFor(file)));
    EXPECT_THROW(store.backupBeforeWrite(file), Failure);
    EXPECT_EQ(TempDir::read(file), "keep me");
}
#endif

// --- Replacing a file with a copy of what it held ---

namespace {

// Wraps the bytes as the single piece of a span. The span points at the local view and the view at
// the caller's array, so both are good for the length of this call.
BackedUpWrite replace(const BackupStore& store, const QString& path, const QByteArray& bytes)
{
    const QByteArrayView whole(bytes);
    return store.replaceWithBackup(path, std::span(&whole, 1));
}

} // namespace

#ifdef Q_OS_UNIX
namespace {

// Device and inode together tell whether two names lead to one file; an inode number alone is
// unique only within its file system.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    nlink_t links = 0;
    int mode = 0;
};

Identity identityOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return {status.st_dev, status.st_ino, status.st_nlink,
            static_cast<int>(status.st_mode & 07777)};
}

} // namespace

// Each write keeps what it replaced as a copy of its own, byte for byte, for the user
// alone, counted and dropped like every copy; the file has the new bytes and keeps its
// mode. The copy is the replaced file itself where the copies' folder is on its volume,
// and a real copy where it cannot be: the copies on another file system, or a file with a
// second name of the user's, whose content and mode must not follow the copy.
TEST(ReplaceWithBackup, KeepsWhatEachWriteReplacedAsAPrivateCopy)
{
    const mode_t oldMask = ::umask(022);
    const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
    const QTemporaryDir otherVolume(QStringLiteral("/dev/shm/tovalune-test-XXXXXX"));
    enum class Setup { SameVolume, CopiesOnAnotherVolume, FileWithASecondName };
    for (const Setup setup :
         {Setup::SameVolume, Setup::CopiesOnAnotherVolume, Setup::FileWithASecondName}) {
        SCOPED_TRACE(static_cast<int>(setup));
        TempDir dir;
        const QString file = dir.write(QStringLiteral("custom_phrase.txt"), "v0\r\n");
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        QString root = dir.path(QStringLiteral("backups"));
        if (setup == Setup::CopiesOnAnotherVolume) {
            // Where the folder in /dev/shm could not be made or shares the device of the temporary
            // folder, there is no second volume to test with, and this setup is passed over.
            if (!otherVolume.isValid() || identityOf(otherVolume.path()).device ==
                                              identityOf(dir.path(QStringLiteral("."))).device)
                continue;
            root = otherVolume.filePath(QStringLiteral("backups"));
        }
        const QString secondName = dir.path(QStringLiteral("second name.txt"));
        const BackupStore store(root, 3);

        for (int i = 1; i <= 5; ++i) {
            if (setup == Setup::FileWithASecondName) {
                // Each write leaves the second name on the file it replaced, so the name is
                // removed and linked again to the current one; link fails on a name that exists.
                QFile::remove(secondName);
                ASSERT_EQ(::link(QFile::encodeName(file).constData(),
                                 QFile::encodeName(secondName).constData()),
                          0);
            }
            const QByteArray before = TempDir::read(file);
            const Identity old = identityOf(file);
            const BackedUpWrite written =
                replace(store, file, "v" + QByteArray::number(i) + "\r\n" + QByteArray(i, 'x'));
            ASSERT_TRUE(written.backup) << written.backupFailure.toStdString();
            EXPECT_TRUE(written.backupFailure.isEmpty());
            EXPECT_EQ(TempDir::read(*written.backup), before);
            EXPECT_EQ(TempDir::read(file),
                      "v" + QByteArray::number(i) + "\r\n" + QByteArray(i, 'x'));
            const Identity copy = identityOf(*written.backup);
            EXPECT_EQ(copy.mode, 0600);
            EXPECT_EQ(identityOf(file).mode, 0644) << "the file keeps its mode";
            // Where the replaced file itself became the copy, its old name has to be gone; where a
            // second name exists, the copy must be a separate file.
            EXPECT_EQ(copy.links, 1) << "the copy shares its bytes with no other name";
            const bool linked = copy.device == old.device && copy.inode == old.inode;
            // True means the copy is the very file that was replaced, kept under a new name. The
            // other two setups must give a different file.
            EXPECT_EQ(linked, setup == Setup::SameVolume);
            if (setup == Setup::FileWithASecondName) {
                EXPECT_EQ(TempDir::read(secondName), before)
                    << "the user's other name is left alone";
                EXPECT_EQ(identityOf(secondName).mode, 0644);
            }
        }
        // Five writes replaced v0 to v4; the limit of 3 leaves v4, v3 and v2, and v5 is in the
        // file itself.
        EXPECT_EQ(contentsOf(store.list(file)),
                  (QStringList{QStringLiteral("v4\r\nxxxx"), QStringLiteral("v3\r\nxxx"),
                               QStringLiteral("v2\r\nxx")}));
        EXPECT_EQ(QDir(store.folderFor(file)).entryList(QDir::Files).size(), 3);
    }
}

// A file reached through a link is replaced at its target and stays reached through the
// link; the copy holds the target's old bytes.
TEST(ReplaceWithBackup, AFileReachedThroughALinkIsCopiedAtItsTarget)
{
    TempDir dir;
    QDir().mkpath(dir.path(QStringLiteral("dotfiles")));
    const QString target = dir.write(QStringLiteral("dotfiles/custom_phrase.txt"), "old");
    const QString link = dir.path(QStringLiteral("custom_phrase.txt"));
    ASSERT_TRUE(QFile::link(target, link));
    const BackupStore store(dir.path(QStringLiteral("backups")), 50);

    const BackedUpWrite written = replace(store, link, "new");

    ASSERT_TRUE(written.backup);
    EXPECT_EQ(TempDir::read(*written.backup), "old");
    // A plain rename onto the link's path would have put a regular file in place of the link.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(TempDir::read(target), "new");
    EXPECT_EQ(QDir(store.folderFor(link)).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(identityOf(*written.backup).mode, 0600);
}

// A write of what the newest copy already holds takes no copy; neither does a write
// whose file is that copy under a second name, as one cut off just before its rename
// leaves it: the copy keeps the old bytes once the file has the new ones.
TEST(ReplaceWithBackup, TheNewestCopyStandsForAFileThatHoldsItsBytes)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("t.txt"), "one");
    const BackupStore store(dir.path(QStringLiteral("backups")), 50);
    const BackedUpWrite first = replace(store, file, "one");
    ASSERT_TRUE(first.backup);
    // At this point the file holds "one", as does the newest copy, so that copy is handed back and
    // the file becomes "two".
    const BackedUpWrite again = replace(store, file, "two");
    EXPECT_EQ(again.backup, first.backup) << "the file still held what the newest copy holds";
    EXPECT_EQ(contentsOf(store.list(file)), QStringList{QStringLiteral("one")});

    // The year 2099 makes this name newer than the copy taken above, so it counts as the newest.
    const QString cutOff =
        QDir(store.folderFor(file)).filePath(QStringLiteral("2099-01-01_00-00-00-000.txt"));
    // A hard link, so file and copy are one inode: writing the file in place would change the copy
    // as well.
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(cutOff).constData()),
              0);
    const BackedUpWrite afterCut = replace(store, file, "three");
    EXPECT_EQ(afterCut.backup, cutOff);
    EXPECT_EQ(TempDir::read(cutOff), "two");
    EXPECT_EQ(TempDir::read(file), "three");
    EXPECT_EQ(identityOf(cutOff).mode, 0600);
    // The write moved the file's own name to the new bytes, which leaves the copy as the last name
    // of the old ones.
    EXPECT_EQ(identityOf(cutOff).links, 1);
    EXPECT_EQ(contentsOf(store.list(file)),
              (QStringList{QStringLiteral("two"), QStringLiteral("one")}));
}
#endif

// A copy that cannot be taken is said and the write goes on; a write that fails leaves
// the file and its copies as they were; with copies off, or no file yet, none is taken.
TEST(ReplaceWithBackup, FailuresAndNothingToCopy)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("t.txt"), "old");
    dir.write(QStringLiteral("not a folder"), "x");
    // Unlike backupBeforeWrite, which throws for such a root, this puts the reason in
    // backupFailure and still writes the file.
    const BackedUpWrite noFolder =
        replace(BackupStore(dir.path(QStringLiteral("not a folder")), 50), file, "new");
    EXPECT_EQ(noFolder.backup, std::nullopt);
    EXPECT_TRUE(noFolder.backupFailure.contains(QStringLiteral("无法创建备份文件夹")))
        << noFolder.backupFailure.toStdString();
    EXPECT_EQ(TempDir::read(file), "new");

    const BackupStore store(dir.path(QStringLiteral("backups")), 50);
    const QString created = dir.path(QStringLiteral("created.txt"));
    // No copy and no failure text: an empty backupFailure tells that there was nothing to copy.
    const BackedUpWrite first = replace(store, created, "first");
    EXPECT_EQ(first.backup, std::nullopt);
    EXPECT_TRUE(first.backupFailure.isEmpty());
    EXPECT_EQ(TempDir::read(created), "first");

    const BackedUpWrite off =
        replace(BackupStore(dir.path(QStringLiteral("backups")), 0), file, "newer");
    EXPECT_EQ(off.backup, std::nullopt);
    EXPECT_EQ(TempDir::read(file), "newer");
    EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("backups"))));

    QDir().mkpath(dir.path(QStringLiteral("folder.txt")));
    EXPECT_THROW(replace(store, dir.path(QStringLiteral("folder.txt")), "x"), Failure);
    EXPECT_TRUE(store.list(dir.path(QStringLiteral("folder.txt"))).isEmpty());
#ifdef Q_OS_UNIX
    if (::geteuid() != 0) {
        // A rename over the file needs rights to its folder alone, which the test still has; the
        // file's own read-only mode has to be what refuses the write.
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
        EXPECT_THROW(replace(store, file, "refused"), Failure);
        EXPECT_EQ(TempDir::read(file), "newer");
        EXPECT_TRUE(store.list(file).isEmpty()) << "no copy of a file the write left alone";
    }
#endif
}

// --- Fingerprints ---

TEST(FileFingerprint, NoticesChangesByOtherPrograms)
{
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing and get what they need as
        // arguments. A failed ASSERT inside one returns from the lambda, not from the test.
        void (*change)(const TempDir& dir, const QString& file);
        bool matches;
    } cases[] = {
        {"untouched", [](const TempDir&, const QString&) {}, true},
        {"touched, same bytes",
         [](const TempDir&, const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // A minute ahead, so the time differs from the recorded one even where the file
             // system's clock is coarse. The bytes are unchanged, and they have the last word: the
             // file still matches.
             f.setFileTime(QDateTime::currentDateTime().addSecs(60),
                           QFileDevice::FileModificationTime);
         },
         true},
        {"rewritten with the same size",
         [](const TempDir& dir, const QString& file) {
             // "other" has five bytes like "first", so the size does not give the change away and
             // the content has to.
             dir.write(QFileInfo(file).fileName(), "other");
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.setFileTime(QDateTime::currentDateTime().addSecs(60),
                           QFileDevice::FileModificationTime);
         },
         false},
        {"grown",
         [](const TempDir& dir, const QString& file) {
             dir.write(QFileInfo(file).fileName(), "content and more");
         },
         false},
        {"deleted", [](const TempDir&, const QString& file) { ASSERT_TRUE(QFile::remove(file)); },
         false},
        {"replaced by a folder",
         [](const TempDir&, const QString& file) {
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QDir().mkdir(file));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString file = dir.write(QStringLiteral("t.txt"), "first");
        // stat takes the file's state from the disk and setContent adds the bytes it held; both
        // come before the change they are to be compared with.
        FileFingerprint fingerprint = FileFingerprint::stat(file);
        fingerprint.setContent(QByteArrayView("first"));
        c.change(dir, file);
        EXPECT_EQ(fingerprint.matches(file), c.matches);
    }
}

TEST(FileFingerprint, AFileThatWasMissingMatchesWhileItStaysMissing)
{
    TempDir dir;
    const QString file = dir.path(QStringLiteral("t.txt"));
    // Taken while nothing is there, and without setContent: absence is a state of its own that can
    // match.
    const FileFingerprint fingerprint = FileFingerprint::stat(file);
    EXPECT_TRUE(fingerprint.matches(file));
    // Even an empty file counts as a change: size 0 is not the same as missing.
    dir.write(QStringLiteral("t.txt"), "");
    EXPECT_FALSE(fingerprint.matches(file));
}
