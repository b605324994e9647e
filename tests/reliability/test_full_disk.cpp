// A save that the disk cannot take must fail loudly and leave the user's file as it was.
// The disk here is a real one: a small tmpfs, filled to its last block before the save.
// Qt's write buffer holds 16 KiB, and a write smaller than it used to look successful,
// so contents below, at and above that size are saved, over files of several sizes.

#include "support/child_process.h"
#include "support/print_qstring.h"
#include "support/scratch_mount.h"
#include "support/temp_dir.h"

#include "base/app_logging.h"
#include "base/atomic_file.h"
#include "base/backup_store.h"
#include "base/failure.h"
#include "base/settings_file.h"
#include "phrases/phrase_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <sys/resource.h>
#endif

using namespace tovalune;
using tovalune::testing::ScratchMount;
using tovalune::testing::TempDir;

namespace {

constexpr qint64 kDiskSize = 1024 * 1024;
constexpr qsizetype kQtWriteBuffer = 16 * 1024;

// A phrase table of `count` lines.
PhraseLines tableOf(int count)
{
    PhraseLines lines;
    for (int i = 0; i < count; ++i)
        lines.append("新词" + std::to_string(i) + "\txxxx\t" + std::to_string(i + 1) + "\n");
    return lines;
}

QByteArray bytesOf(qsizetype size)
{
    QByteArray bytes(size, 'a');
    for (qsizetype i = 60; i < size; i += 61)
        bytes[i] = '\n';
    return bytes;
}

// What a folder holds besides the disk's filler, by name.
QStringList namesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("filler"));
    return names;
}

// Runs `save`, which must fail for want of space; returns its description.
QString failureOf(const std::function<void()>& save)
{
    try {
        save();
    } catch (const Failure& failure) {
        return failure.description();
    } catch (const std::exception& failure) {
        ADD_FAILURE() << "not a Failure: " << failure.what();
        return {};
    }
    ADD_FAILURE() << "the save reported success on a full disk";
    return {};
}

} // namespace

TEST(FullDisk, AnAtomicWriteFailsAndKeepsTheOldFileAtEverySize)
{
    const struct {
        const char* name;
        std::optional<qsizetype> oldSize; // none: no file there yet
        qsizetype newSize;
    } cases[] = {
        {"one byte over a small table", 142, 1},
        {"a small table grown by one entry", 142, 160},
        {"600 bytes over an empty file", 0, 600},
        {"one byte under the buffer", 142, kQtWriteBuffer - 1},
        {"exactly the buffer", 142, kQtWriteBuffer},
        {"one byte over the buffer", 142, kQtWriteBuffer + 1},
        {"several buffers", kQtWriteBuffer, 5 * kQtWriteBuffer + 7},
        {"more than the whole disk", 142, 2 * kDiskSize},
        {"a new small file", std::nullopt, 142},
        {"a new file of exactly the buffer", std::nullopt, kQtWriteBuffer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchMount disk(kDiskSize);
        if (!disk.isMounted())
            GTEST_SKIP() << disk.skipReason();
        const QString path = disk.path(QStringLiteral("custom_phrase.txt"));
        const QByteArray old = c.oldSize ? bytesOf(*c.oldSize) : QByteArray();
        if (c.oldSize)
            writeFileAtomically(path, old);
        disk.fill();

        const QString description =
            failureOf([&] { writeFileAtomically(path, bytesOf(c.newSize)); });

        EXPECT_TRUE(description.startsWith(QStringLiteral("磁盘空间不足")))
            << description.toStdString();
        EXPECT_EQ(QFileInfo::exists(path), c.oldSize.has_value());
        EXPECT_EQ(TempDir::read(path), old);
        const QStringList expected =
            c.oldSize ? QStringList{QStringLiteral("custom_phrase.txt")} : QStringList{};
        EXPECT_EQ(namesIn(disk.path(QString())), expected);
    }
}

// Nothing needs a block of the disk: the save is done, and truly.
TEST(FullDisk, AnEmptyContentIsSavedOnAFullDisk)
{
    ScratchMount disk(kDiskSize);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason();
    const QString path = disk.write(QStringLiteral("custom_phrase.txt"), bytesOf(142));
    disk.fill();

    writeFileAtomically(path, QByteArray());

    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(namesIn(disk.path(QString())), QStringList{QStringLiteral("custom_phrase.txt")});
}

// Every kind of file the program writes goes through the one atomic write; each is
// refused whole on a full disk, whatever its size.
TEST(FullDisk, EveryKindOfSaveFailsAndKeepsWhatWasThere)
{
    const QString longPath = QStringLiteral("/home/用户/Rime/") + QString(kQtWriteBuffer, u'x');
    const struct {
        const char* name;
        const char* file;
        std::function<void(const QString& path)> save;
    } cases[] = {
        {"a phrase table of one entry", "custom_phrase.txt",
         [](const QString& path) { writePhraseFile(path, fixedHeaderLines(), tableOf(1)); }},
        {"a phrase table of 2000 entries", "custom_phrase.txt",
         [](const QString& path) { writePhraseFile(path, fixedHeaderLines(), tableOf(2000)); }},
        {"a small settings update", "config.json",
         [](const QString& path) { settings::storeFormatMode(path, 2); }},
        {"a settings update past the buffer", "config.json",
         [&longPath](const QString& path) { settings::storeLastFile(path, longPath); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchMount disk(kDiskSize);
        if (!disk.isMounted())
            GTEST_SKIP() << disk.skipReason();
        const QString name = QString::fromLatin1(c.file);
        const QString path = disk.path(name);
        const QByteArray old = c.file == std::string("config.json")
                                   ? QByteArray("{\r\n  \"format_mode\": 1\r\n}")
                                   : renderPhraseFile(fixedHeaderLines(), tableOf(3));
        writeFileAtomically(path, old);
        disk.fill();

        const QString description = failureOf([&] { c.save(path); });

        EXPECT_TRUE(description.startsWith(QStringLiteral("磁盘空间不足")))
            << description.toStdString();
        EXPECT_EQ(TempDir::read(path), old);
        EXPECT_EQ(namesIn(disk.path(QString())), QStringList{name});
    }
}

// The copy taken before a save, on the same full disk, is refused rather than left
// empty, and the table it was to copy stays whole.
TEST(FullDisk, ABackupThatDoesNotFitIsNotLeftEmpty)
{
    for (const qsizetype size : {qsizetype(142), kQtWriteBuffer, 3 * kQtWriteBuffer}) {
        SCOPED_TRACE(size);
        ScratchMount disk(kDiskSize);
        if (!disk.isMounted())
            GTEST_SKIP() << disk.skipReason();
        const QString path = disk.write(QStringLiteral("custom_phrase.txt"), bytesOf(size));
        const BackupStore store(disk.path(QStringLiteral("backups")), 50);
        // The folders exist already, as after earlier saves.
        ASSERT_TRUE(QDir().mkpath(store.folderFor(path)));
        disk.fill();

        const QString description = failureOf([&] { store.backupBeforeWrite(path); });

        EXPECT_TRUE(description.startsWith(QStringLiteral("磁盘空间不足")))
            << description.toStdString();
        EXPECT_EQ(TempDir::read(path), bytesOf(size));
        EXPECT_TRUE(store.list(path).isEmpty());
        EXPECT_TRUE(namesIn(store.folderFor(path)).isEmpty());
    }
}

#ifdef Q_OS_LINUX

// The log is appended record by record, not replaced: a disk that fills up under it
// drops records, and neither ends the program nor touches a phrase table, whose saves
// still fail loudly there and succeed elsewhere.
TEST(FullDisk, ALogOnAFullDiskLosesNoPhraseFile)
{
    ScratchMount disk(kDiskSize);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason();
    const QString onDisk = disk.write(QStringLiteral("custom_phrase.txt"), bytesOf(142));
    const QString logFile = logging::setup(disk.path(QStringLiteral("logs")), QDate(2026, 12, 17));
    ASSERT_FALSE(logFile.isEmpty());
    const QByteArray firstRecords = TempDir::read(logFile);
    ASSERT_TRUE(firstRecords.endsWith("\r\n"));
    disk.fill();

    // Far more than Qt's write buffer, so that a buffered log would have to give up.
    for (int i = 0; i < 300; ++i)
        logging::info(QStringLiteral("保存文件：custom_phrase.txt 共 %1 条短语").arg(i));
    const TempDir elsewhere;
    const QString other = elsewhere.write(QStringLiteral("custom_phrase.txt"), "old\r\n");
    writeFileAtomically(other, bytesOf(600));
    const QString description = failureOf([&] { writeFileAtomically(onDisk, bytesOf(600)); });
    logging::error(QStringLiteral("保存文件时出错：%1").arg(description));
    logging::shutdown();

    EXPECT_EQ(TempDir::read(other), bytesOf(600));
    EXPECT_TRUE(description.startsWith(QStringLiteral("磁盘空间不足")))
        << description.toStdString();
    EXPECT_EQ(TempDir::read(onDisk), bytesOf(142));
    EXPECT_TRUE(TempDir::read(logFile).startsWith(firstRecords));
}

namespace {

// What `work` returned in a forked child with a file-size limit of `limit` bytes.
std::string withFileSizeLimit(rlim_t limit, const std::function<QString()>& work)
{
    return tovalune::testing::inChildProcess([&] {
        // As a freshly started program has it, whatever earlier tests did.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit fileSize{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            return QStringLiteral("no file-size limit");
        return work();
    });
}

} // namespace

// A save past the file-size limit (ulimit -f) is a failed save, not the end of the
// program: by default the system kills a process that writes past it.
TEST(FileSizeLimit, ASaveOverTheLimitFailsAndKeepsTheOldFile)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("custom_phrase.txt"), bytesOf(142));

    const std::string said = withFileSizeLimit(64 * 1024, [&path] {
        try {
            writeFileAtomically(path, bytesOf(100 * 1024));
        } catch (const Failure& failure) {
            return failure.description();
        }
        return QStringLiteral("saved");
    });

    EXPECT_EQ(QString::fromStdString(said).section(u'（', 0, 0),
              QStringLiteral("文件太大，超出了系统允许的大小"))
        << said;
    EXPECT_EQ(TempDir::read(path), bytesOf(142));
    EXPECT_EQ(QDir(dir.path(QString())).entryList(QDir::Files),
              QStringList{QStringLiteral("custom_phrase.txt")});
}

TEST(FileSizeLimit, ALogThatReachesTheLimitDoesNotEndTheProgram)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("custom_phrase.txt"), bytesOf(142));

    const std::string said = withFileSizeLimit(8 * 1024, [&] {
        logging::setup(dir.path(QStringLiteral("logs")), QDate(2026, 12, 17));
        for (int i = 0; i < 100; ++i)
            logging::info(QStringLiteral("导入文件：%1").arg(path));
        writeFileAtomically(path, bytesOf(160));
        logging::shutdown();
        return QStringLiteral("saved");
    });

    EXPECT_EQ(said, "saved");
    EXPECT_EQ(TempDir::read(path), bytesOf(160));
}

namespace {

// Set by a test: every fsync of the test program fails with this error.
volatile int fsyncFailure = 0;

} // namespace

// Stands in for the C library's fsync for the whole test program; forwards every call
// unless a test asked for a failure.
extern "C" int fsync(int descriptor)
{
    using Fsync = int (*)(int);
    static const auto realFsync = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (fsyncFailure != 0) {
        errno = fsyncFailure;
        return -1;
    }
    return realFsync(descriptor);
}

// A disk that reports its failure only when the copy is synced (a write error found
// while flushing, a network disk out of space) must not have the copy renamed over the
// file.
TEST(SyncFailure, ACopyTheDiskCouldNotSyncDoesNotReplaceTheFile)
{
    const struct {
        int error;
        const char* reason;
    } cases[] = {
        {EIO, "写入磁盘时出错，磁盘或连接可能有故障"},
        {ENOSPC, "磁盘空间不足"},
        {EDQUOT, "超出了磁盘配额"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        TempDir dir;
        const QString path = dir.write(QStringLiteral("custom_phrase.txt"), bytesOf(142));

        fsyncFailure = c.error;
        const QString description = failureOf([&] { writeFileAtomically(path, bytesOf(600)); });
        fsyncFailure = 0;

        EXPECT_EQ(description.section(u'（', 0, 0), QString::fromUtf8(c.reason));
        EXPECT_EQ(TempDir::read(path), bytesOf(142));
        EXPECT_EQ(QDir(dir.path(QString())).entryList(QDir::Files),
                  QStringList{QStringLiteral("custom_phrase.txt")});
    }
}

#endif
