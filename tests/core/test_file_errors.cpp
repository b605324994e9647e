// Every file error reaches the user as a reason in Chinese with the system's own text in
// brackets after it; the cases below meet each on a real file.

#include "support/child_process.h"
#include "support/print_qstring.h"
#include "support/scratch_mount.h"
#include "support/temp_dir.h"

#include "base/atomic_file.h"
#include "base/backup_store.h"
#include "base/failure.h"
#include "base/file_errors.h"
#include "base/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace tovalune;
using tovalune::testing::ScratchMount;
using tovalune::testing::TempDir;

namespace {

// "reason（system text）" for the system's error `errorNumber`.
QString withSystemText(const char* reason, int errorNumber)
{
    // The system's words are fetched for the same number at run time, so expectations follow the
    // platform's wording instead of fixing it. ENOENT, for example, gives 找不到这个文件, then whatever
    // the system says for ENOENT in full-width brackets.
    return QString::fromUtf8(reason) + u'（' + qt_error_string(errorNumber) + u'）';
}

// The description of the Failure `operation` throws.
QString failureOf(const std::function<void()>& operation)
{
    // Only Failure is caught. Any other exception type leaves the helper and fails the calling
    // test, so an untranslated error cannot pass for a described one.
    try {
        operation();
    } catch (const Failure& failure) {
        return failure.description();
    }
    // Reached when the operation succeeds. The text matches none of the Chinese expectations, so a
    // missing error shows up in the caller's comparison.
    return QStringLiteral("no failure");
}

} // namespace

// Each number is described twice, because the same error can mean different things for each
// operation. Reading with ENOENT means the file itself is missing, while writing would create the
// file, so there the folder must be what is missing.
TEST(FileErrors, EachSystemErrorHasAReasonForReadingAndForWriting)
{
    // EDQUOT is not defined on every platform, so its row exists only where the macro does.
    const struct {
        int errorNumber;
        const char* reading;
        const char* writing;
    } cases[] = {
        {ENOSPC, "磁盘空间不足", "磁盘空间不足"},
#ifdef EDQUOT
        {EDQUOT, "超出了磁盘配额", "超出了磁盘配额"},
#endif
        {EACCES, "没有权限读取这个文件", "没有权限写入这个文件或它所在的文件夹"},
        {EPERM, "没有权限读取这个文件", "没有权限写入这个文件或它所在的文件夹"},
        {EROFS, "文件所在的磁盘是只读的", "文件所在的磁盘是只读的"},
        {ENOENT, "找不到这个文件", "文件所在的文件夹不存在"},
        {EISDIR, "这是一个文件夹，不是文件", "这是一个文件夹，不是文件"},
        {ENOTDIR, "路径中有一段不是文件夹", "路径中有一段不是文件夹"},
        {EFBIG, "文件太大，超出了系统允许的大小", "文件太大，超出了系统允许的大小"},
        {ENAMETOOLONG, "文件名或路径太长", "文件名或路径太长"},
        {EMFILE, "同时打开的文件太多", "同时打开的文件太多"},
        {ENOMEM, "内存不足", "内存不足"},
        {EIO, "读取磁盘时出错，磁盘或连接可能有故障", "写入磁盘时出错，磁盘或连接可能有故障"},
        // A number without a reason of its own still reads in Chinese.
        {EXDEV, "读取文件时出错", "写入文件时出错"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writing);
        EXPECT_EQ(describeSystemError(c.errorNumber, FileOperation::Read),
                  withSystemText(c.reading, c.errorNumber));
        EXPECT_EQ(describeSystemError(c.errorNumber, FileOperation::Write),
                  withSystemText(c.writing, c.errorNumber));
    }
    // Zero means no system error, so the general reason stands alone with no brackets after it.
    EXPECT_EQ(describeSystemError(0, FileOperation::Write), QStringLiteral("写入文件时出错"));
}

TEST(FileErrors, AFileThatSaysNothingOfItsFailureStillFailsInChinese)
{
    // A file that was never opened carries no error, so both operations must fall back to the same
    // bare sentences that an unknown number gets, without system text.
    const QFile untouched;
    EXPECT_EQ(describeFileError(untouched, FileOperation::Read), QStringLiteral("读取文件时出错"));
    EXPECT_EQ(describeFileError(untouched, FileOperation::Write), QStringLiteral("写入文件时出错"));
}

// Every row is caught as std::exception, so describeFailure has to tell them apart by their
// dynamic type. The order of its checks matters: std::length_error and std::out_of_range are both
// std::logic_error, yet the first has its own reason and the second gets the general internal one.
TEST(FileErrors, StandardLibraryFailuresReadInChinese)
{
    const struct {
        const char* name;
        std::function<void()> fail;
        // Null where the wording in the brackets depends on the platform; then only the opening of
        // the description is compared.
        const char* expected;
    } cases[] = {
        {"ours", [] { throw Failure(QStringLiteral("磁盘空间不足")); }, "磁盘空间不足"},
        {"refused allocation", [] { throw std::bad_alloc(); }, "内存不足"},
        {"refused array", [] { throw std::bad_array_new_length(); }, "内存不足"},
        {"too long", [] { throw std::length_error("vector::reserve"); },
         "数据太大，超出了程序能处理的长度（vector::reserve）"},
        {"system", [] { throw std::system_error(EIO, std::generic_category(), "sync"); }, nullptr},
        {"logic", [] { throw std::out_of_range("index 3"); }, "程序内部出错（index 3）"},
        {"other", [] { throw std::runtime_error("odd"); }, "发生了意外的错误（odd）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.fail();
            // Not fatal, so the remaining rows still run after one that throws nothing.
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception& failure) {
            const QString described = describeFailure(failure);
            if (c.expected != nullptr)
                EXPECT_EQ(described, QString::fromUtf8(c.expected));
            else
                EXPECT_TRUE(described.startsWith(QStringLiteral("系统调用失败（")))
                    << described.toStdString();
        }
    }
}

TEST(FileErrors, ABackupFolderThatCannotBeMadeSaysWhy)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("t.txt"), "keep me");
    // A regular file takes the name the backup folder would need, so creating the folder fails
    // even for root.
    const QString aFile = dir.write(QStringLiteral("backups"), "not a folder");
    const struct {
        const char* name;
        QString root;
        QString folder; // the one that could not be made
        QString reason;
    } cases[] = {
        {"a file where the folder should be", aFile, aFile,
         QStringLiteral("这个位置已有同名的文件")},
#ifdef Q_OS_UNIX
        {"a file above the folder", aFile + QStringLiteral("/inner"),
         aFile + QStringLiteral("/inner"), withSystemText("路径中有一段不是文件夹", ENOTDIR)},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BackupStore store(c.root, 50);
        // The message must name the backup folder, not the file being backed up. Both values go
        // into one arg call, which fills %1 and %2 in a single pass, so a percent sign in the path
        // is not taken for a place marker.
        EXPECT_EQ(failureOf([&] { store.backupBeforeWrite(file); }).toStdString(),
                  QStringLiteral("无法创建备份文件夹 %1：%2")
                      .arg(QDir::toNativeSeparators(c.folder), c.reason)
                      .toStdString());
        // A backup that cannot be made must leave the file it was meant to protect unchanged.
        EXPECT_EQ(TempDir::read(file), "keep me");
    }
}

TEST(FileErrors, ASettingsFileThatIsNotJsonSaysSoInChinese)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("config.json"), "last_file = D:\\x");
    // Only the opening is compared, which leaves the wording of the detail inside the brackets
    // free to change.
    const QString description = failureOf([&] { settings::readLastFile(path); });
    EXPECT_TRUE(description.startsWith(QStringLiteral("配置文件不是有效的 JSON（")))
        << description.toStdString();
}

#ifdef Q_OS_UNIX

// The system texts below are errno's; Windows words them in its own way.
TEST(FileErrors, ReadingAFileThatCannotBeReadSaysWhy)
{
    TempDir dir;
    const QString plain = dir.write(QStringLiteral("plain.txt"), "x");
    // A path through plain.txt treats a regular file as a folder and gives ENOTDIR. The folder row
    // expects a sentence with the path in it and no system text, unlike the plain EISDIR reason.
    const struct {
        const char* name;
        QString path;
        QString expected;
    } cases[] = {
        {"missing", dir.path(QStringLiteral("missing.txt")),
         withSystemText("找不到这个文件", ENOENT)},
        {"below a file", plain + QStringLiteral("/inside.txt"),
         withSystemText("路径中有一段不是文件夹", ENOTDIR)},
        {"a folder", dir.path(QString()),
         QStringLiteral("%1 是一个文件夹，不是文件")
             .arg(QDir::toNativeSeparators(dir.path(QString())))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { readWholeFile(c.path); }), c.expected);
    }
}

TEST(FileErrors, WritingWhereNoFileCanBeMadeSaysWhy)
{
    TempDir dir;
    const QString plain = dir.write(QStringLiteral("plain.txt"), "x");
    const struct {
        const char* name;
        QString path;
        QString expected;
    } cases[] = {
        {"no such folder", dir.path(QStringLiteral("gone/custom_phrase.txt")),
         withSystemText("文件所在的文件夹不存在", ENOENT)},
        {"below a file", plain + QStringLiteral("/custom_phrase.txt"),
         withSystemText("路径中有一段不是文件夹", ENOTDIR)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { writeFileAtomically(c.path, "new"); }), c.expected);
        // A refused write must not leave a file under the target name.
        EXPECT_FALSE(QFileInfo::exists(c.path));
    }
    // The file used as a path segment keeps its content.
    EXPECT_EQ(TempDir::read(plain), "x");
}

// Files of mode 0000 and files or folders their user may not write, met by an ordinary
// user. The folder is open to everyone so that only the file's own mode stops them.
TEST(FileErrors, AFileTheUserMayNotTouchSaysWhy)
{
    TempDir dir;
    const QString folder = dir.path(QString());
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString locked = dir.write(QStringLiteral("locked.txt"), "secret");
    // The mode is changed only after the content is written, since an ordinary owner could not
    // open the file for writing afterwards.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0000), 0);
    const QString readOnly = dir.write(QStringLiteral("read_only.txt"), "old");
    // Renaming over a file in a writable folder ignores that file's own mode, so replacing it by
    // rename alone would succeed here. The EACCES expected below therefore depends on the target's
    // own permission being respected.
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    const QString closedFolder = dir.path(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkdir(closedFolder));
    // Mode 0555 lets the user enter and list the folder but not create anything in it.
    ASSERT_EQ(::chmod(QFile::encodeName(closedFolder).constData(), 0555), 0);
    const QString inClosedFolder = closedFolder + QStringLiteral("/custom_phrase.txt");

    const struct {
        const char* name;
        std::function<void()> operation;
        QString expected;
    } cases[] = {
        {"reading a 0000 file", [&] { readWholeFile(locked); },
         withSystemText("没有权限读取这个文件", EACCES)},
        {"writing a 0000 file", [&] { writeFileAtomically(locked, "new"); },
         withSystemText("没有权限写入这个文件或它所在的文件夹", EACCES)},
        {"writing a read-only file", [&] { writeFileAtomically(readOnly, "new"); },
         withSystemText("没有权限写入这个文件或它所在的文件夹", EACCES)},
        {"writing a new file in a closed folder",
         [&] { writeFileAtomically(inClosedFolder, "new"); },
         withSystemText("没有权限写入这个文件或它所在的文件夹", EACCES)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The description comes back as a std::string and is turned into a QString again for the
        // comparison. An empty optional means the operation could not be run as another user.
        const std::optional<std::string> said =
            tovalune::testing::asOrdinaryUser([&] { return failureOf(c.operation); });
        // Skipping returns from the whole test, so the checks after the loop do not run either.
        if (!said)
            GTEST_SKIP() << "root may not become another user here, and root reads every file";
        EXPECT_EQ(QString::fromStdString(*said), c.expected);
    }
    // Read permission has to be restored first, or an owner who is not root could not read the
    // content back.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0600), 0);
    EXPECT_EQ(TempDir::read(locked), "secret");
    EXPECT_EQ(TempDir::read(readOnly), "old");
    EXPECT_FALSE(QFileInfo::exists(inClosedFolder));
}

// A disk mounted read-only (a live system, a full disk the system made read-only after
// an error) refuses every write, root's too.
TEST(FileErrors, AReadOnlyDiskSaysSo)
{
    ScratchMount disk(256 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason();
    // The file must be written before the disk turns read-only. It covers replacing a file, and
    // the other row covers creating one; both must report EROFS.
    const QString existing = disk.write(QStringLiteral("custom_phrase.txt"), "old");
    disk.makeReadOnly();

    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"an existing file", existing},
        {"a new file", disk.path(QStringLiteral("new.txt"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { writeFileAtomically(c.path, "new"); }),
                  withSystemText("文件所在的磁盘是只读的", EROFS));
    }
    EXPECT_EQ(TempDir::read(existing), "old");
    EXPECT_FALSE(QFileInfo::exists(disk.path(QStringLiteral("new.txt"))));
}

#endif
