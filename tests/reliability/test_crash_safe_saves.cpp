// A save that is cut off at any moment (power loss, the process killed) must leave the
// user's file whole: exactly the content before the save or exactly the content after
// it. A forked child saves over and over and is killed with SIGKILL at seeded random
// moments; after each kill the file is compared byte for byte with what it may hold.
// The child is forked from the test, which has built the contents already, so each of
// the many kills costs no more than the save it interrupts.

#include "support/temp_dir.h"

#include "app/document/file_writer.h"
#include "base/atomic_file.h"
#include "base/backup_store.h"
#include "base/settings_file.h"
#include "phrases/phrase_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <dlfcn.h>
#include <sys/xattr.h>
#endif

using namespace tovalune;
using tovalune::testing::TempDir;

#ifndef Q_OS_WIN
namespace {

constexpr int kKills = 200;

// Save number `next` takes the file from state next - 1 to state `next` (modulo the
// number of states).
using SaveStep = std::function<void(std::size_t next)>;

// A table of `count` entries and several MB; `variant` changes every line.
PhraseLines largeTable(int count, int variant)
{
    PhraseLines lines;
    for (int i = 0; i < count; ++i) {
        const std::string line = "词" + std::to_string(i) + "\u3000语" + "\tc" +
                                 std::to_string(i * 7 + variant) + "\t" +
                                 std::to_string(variant + 1) + "\n";
        lines.append(line);
    }
    return lines;
}

// A killed process dies only once an fsync it waits in has returned, and what a kill
// leaves behind does not depend on the disk: memory-backed /dev/shm, where there is one,
// keeps the many saves of these tests fast.
QString scratchTemplate()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/tovalune_saves-XXXXXX");
}

// How long one save takes here, so that the kills spread over about one save.
std::chrono::microseconds timeOf(const std::function<void()>& save)
{
    QElapsedTimer timer;
    timer.start();
    save();
    return std::chrono::microseconds(std::max<qint64>(timer.nsecsElapsed() / 1000, 200));
}

struct KillReport {
    int kills = 0;
    int cutInsideSave = 0; // killed after a save had started and before it returned
    int foundNew = 0;      // of those, the file already held the new content
};

// Runs the child from `phase` until it is killed. It writes "<" to `marks` when a save
// starts and ">" when it has returned, so the test knows which states the file may be
// in.
[[noreturn]] void saveUntilKilled(int marks, std::size_t phase, std::size_t states,
                                  const SaveStep& save)
{
    try {
        for (;;) {
            phase = (phase + 1) % states;
            if (::write(marks, "<", 1) != 1)
                ::_exit(3);
            save(phase);
            if (::write(marks, ">", 1) != 1)
                ::_exit(3);
        }
    } catch (...) {
        ::_exit(2);
    }
}

// Called after each kill with the state the file held before the cut save and whether it
// holds that save's state now.
using AfterKill = std::function<void(std::size_t before, bool holdsNew)>;

// Kills a saving child `kills` times at seeded random moments and checks the file after
// each kill.
KillReport killSavesRepeatedly(const QString& path, const std::vector<QByteArray>& states,
                               const SaveStep& save, std::chrono::microseconds longestDelay,
                               const AfterKill& afterKill = {})
{
    std::mt19937 random(20261217);
    std::uniform_int_distribution<long long> delay(0, longestDelay.count());
    KillReport report;
    std::size_t phase = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            ADD_FAILURE() << "no pipe";
            break;
        }
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            saveUntilKilled(pipeEnds[1], phase, states.size(), save);
        }
        ::close(pipeEnds[1]);
        if (child < 0) {
            ::close(pipeEnds[0]);
            ADD_FAILURE() << "fork failed";
            break;
        }

        // Wait until the first save has begun, then let it run for a while.
        QByteArray marks(1, '\0');
        const bool started = ::read(pipeEnds[0], marks.data(), 1) == 1;
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            marks.append(buffer, n);
        ::close(pipeEnds[0]);
        if (!started || !WIFSIGNALED(status)) {
            ADD_FAILURE() << "the child stopped saving by itself, status " << status;
            break;
        }
        ++report.kills;

        const std::size_t done = static_cast<std::size_t>(marks.count('>'));
        const bool cut = marks.endsWith('<');
        const std::size_t before = (phase + done) % states.size();
        const std::size_t after = (before + 1) % states.size();
        const QByteArray content = TempDir::read(path);
        report.cutInsideSave += cut ? 1 : 0;
        if (content == states[before]) {
            phase = before;
        } else if (cut && content == states[after]) {
            phase = after;
            ++report.foundNew;
        } else {
            ADD_FAILURE() << "the file holds neither the old nor the new content after " << done
                          << " saves" << (cut ? " and a cut one" : "") << " (" << content.size()
                          << " bytes)";
            writeFileAtomically(path, states[before]);
            phase = before;
        }
        if (afterKill)
            afterKill(before, phase == after && cut);
    }
    return report;
}

void expectEnoughKillsInsideSaves(const KillReport& report, const char* what)
{
    EXPECT_EQ(report.kills, kKills);
    // A test whose kills all fell between saves would prove nothing.
    EXPECT_GT(report.cutInsideSave, 0);
    std::printf("%s: %d kills, %d inside a save, %d of those after it had replaced the file\n",
                what, report.kills, report.cutInsideSave, report.foundNew);
}

} // namespace
#endif

TEST(CrashSafeSaves, KilledPhraseSaveLeavesOldOrNewTable)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "killing a saving process at a random moment needs fork and SIGKILL";
#else
    const QTemporaryDir dir(scratchTemplate());
    ASSERT_TRUE(dir.isValid());
    const QStringList header = fixedHeaderLines();
    const std::vector<PhraseLines> tables{largeTable(200000, 0), largeTable(200000, 1)};
    const std::vector<QByteArray> states{renderPhraseFile(header, tables[0]),
                                         renderPhraseFile(header, tables[1])};
    ASSERT_GT(states[0].size(), 4'000'000);

    const QString path = dir.filePath(QStringLiteral("custom_phrase.txt"));
    const SaveStep save = [&](std::size_t next) { writePhraseFile(path, header, tables[next]); };
    const auto saveTime = timeOf([&] { save(0); });
    ASSERT_EQ(TempDir::read(path), states[0]);

    expectEnoughKillsInsideSaves(killSavesRepeatedly(path, states, save, saveTime * 3 / 2),
                                 "phrase file");
#endif
}

// A save that keeps a copy of what it replaces, cut off at any moment, leaves the old or
// the new table, and once the new one is there the newest copy holds the old one; no
// copy ever holds anything but a whole table.
TEST(CrashSafeSaves, KilledSaveWithACopyKeepsTheReplacedTable)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "killing a saving process at a random moment needs fork and SIGKILL";
#else
    const QTemporaryDir dir(scratchTemplate());
    ASSERT_TRUE(dir.isValid());
    const QStringList header = fixedHeaderLines();
    const std::vector<QByteArray> states{renderPhraseFile(header, largeTable(200000, 0)),
                                         renderPhraseFile(header, largeTable(200000, 1))};
    const QString path = dir.filePath(QStringLiteral("custom_phrase.txt"));
    const BackupStore store(dir.filePath(QStringLiteral("backups")), 3);
    const SaveStep save = [&](std::size_t next) {
        const QByteArrayView bytes(states[next]);
        store.replaceWithBackup(path, std::span(&bytes, 1));
    };
    save(1);
    const auto saveTime = timeOf([&] { save(0); });
    ASSERT_EQ(TempDir::read(path), states[0]);

    const AfterKill copiesAreWhole = [&](std::size_t before, bool holdsNew) {
        const QList<BackupEntry> copies = store.list(path);
        ASSERT_FALSE(copies.isEmpty());
        if (holdsNew) {
            EXPECT_EQ(TempDir::read(copies.constFirst().path), states[before])
                << "the copy of the replaced table is lost";
        }
        for (const BackupEntry& copy : copies) {
            const QByteArray content = TempDir::read(copy.path);
            EXPECT_TRUE(content == states[0] || content == states[1])
                << copy.path.toStdString() << " holds " << content.size() << " bytes";
        }
    };
    expectEnoughKillsInsideSaves(
        killSavesRepeatedly(path, states, save, saveTime * 3 / 2, copiesAreWhole),
        "phrase file with its copy");
#endif
}

// The program writes the phrase file on a thread of its own, after a copy of the old file:
// a kill that falls in the copy or the write, on that thread, leaves the file whole too.
TEST(CrashSafeSaves, KilledBackgroundWriteLeavesOldOrNewTable)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "killing a saving process at a random moment needs fork and SIGKILL";
#else
    const QTemporaryDir dir(scratchTemplate());
    ASSERT_TRUE(dir.isValid());
    const QStringList header = fixedHeaderLines();
    const std::vector<QByteArray> states{renderPhraseFile(header, largeTable(200000, 0)),
                                         renderPhraseFile(header, largeTable(200000, 1))};

    const QString path = dir.filePath(QStringLiteral("custom_phrase.txt"));
    const BackupStore backups(dir.filePath(QStringLiteral("backups")), 2);
    const SaveStep save = [&](std::size_t next) {
        FileWrite write;
        write.path = path;
        write.bytes = states[next];
        write.backups = backups;
        FileWriteOutcome outcome;
        std::thread writer([&] { outcome = performFileWrite(write); });
        writer.join();
        if (!outcome.failure.isEmpty() || !outcome.backupError.isEmpty())
            throw std::runtime_error(outcome.failure.toStdString());
    };
    const auto saveTime = timeOf([&] { save(0); });
    ASSERT_EQ(TempDir::read(path), states[0]);

    expectEnoughKillsInsideSaves(killSavesRepeatedly(path, states, save, saveTime * 3 / 2),
                                 "phrase file written off the main thread");
#endif
}

TEST(CrashSafeSaves, KilledSettingsUpdateLeavesOldOrNewSettings)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "killing a saving process at a random moment needs fork and SIGKILL";
#else
    const QTemporaryDir dir(scratchTemplate());
    ASSERT_TRUE(dir.isValid());
    // Keys the program does not know ride along in every update; many of them make each
    // update long enough to be cut.
    QByteArray initial = "{\"recent\": [";
    for (int i = 0; i < 2000; ++i)
        initial +=
            (i ? ", " : "") + QByteArray("\"C:\\\\词库\\\\第") + QByteArray::number(i) + "份.txt\"";
    initial += "], \"last_file\": \"\", \"format_mode\": 3}";
    const QString path = dir.filePath(QStringLiteral("config.json"));
    writeFileAtomically(path, initial);

    // Four updates that bring the file back to where it started, each changing one key.
    const QString firstFile = QStringLiteral(u"D:\\Rime\\custom_phrase.txt");
    const QString secondFile = QStringLiteral(u"E:\\备份 词库\\custom_phrase.txt");
    const SaveStep save = [&](std::size_t next) {
        switch (next) {
        case 0:
            settings::storeFormatMode(path, 1);
            break;
        case 1:
            settings::storeLastFile(path, secondFile);
            break;
        case 2:
            settings::storeFormatMode(path, 2);
            break;
        default:
            settings::storeLastFile(path, firstFile);
            break;
        }
    };
    save(3);
    save(0);
    std::vector<QByteArray> states{TempDir::read(path)};
    std::chrono::microseconds saveTime{0};
    for (std::size_t next : {1, 2, 3, 0}) {
        saveTime = timeOf([&] { save(next); });
        states.push_back(TempDir::read(path));
    }
    ASSERT_EQ(states.back(), states.front()) << "four updates must close the cycle";
    states.pop_back();
    for (std::size_t i = 1; i < states.size(); ++i)
        ASSERT_NE(states[i], states[i - 1]);

    expectEnoughKillsInsideSaves(killSavesRepeatedly(path, states, save, saveTime * 3 / 2),
                                 "settings file");
#endif
}

#ifdef Q_OS_LINUX
namespace {

// Set in a forked child: the next rename stops the process just before it renames, where a
// kill leaves the copy that QSaveFile linked under its temporary name.
volatile std::sig_atomic_t stopBeforeRename = 0;

// Whether files in `folder` can carry extended attributes of the user's namespace.
bool supportsUserAttributes(const QString& folder)
{
    const QString probe = QDir(folder).filePath(QStringLiteral("attribute-probe"));
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    const bool supported =
        ::setxattr(QFile::encodeName(probe).constData(), "user.probe", "1", 1, 0) == 0;
    QFile::remove(probe);
    return supported;
}

// Copies a file with every extended attribute it carries, as `cp -a` does.
void copyWithAttributes(const QString& from, const QString& to)
{
    ASSERT_TRUE(QFile::copy(from, to));
    const QByteArray source = QFile::encodeName(from);
    const QByteArray destination = QFile::encodeName(to);
    char names[4096];
    const ssize_t length = ::listxattr(source.constData(), names, sizeof names);
    ASSERT_GE(length, 0);
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[256];
        const ssize_t size = ::getxattr(source.constData(), names + at, value, sizeof value);
        ASSERT_GE(size, 0);
        ASSERT_EQ(::setxattr(destination.constData(), names + at, value,
                             static_cast<std::size_t>(size), 0),
                  0);
    }
}

} // namespace

// Stands in for the C library's rename for the whole test program; forwards every call
// unless a child asked to stop before it.
extern "C" int rename(const char* from, const char* to) noexcept
{
    using Rename = int (*)(const char*, const char*);
    static const auto realRename = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    if (stopBeforeRename)
        ::raise(SIGSTOP);
    return realRename(from, to);
}

// A save killed between linking its finished copy and renaming it leaves the copy
// beside the file (beside the link's target when the file is reached through a link).
// While its writer still runs, the copy may be a save of another window and stays; once
// the writer has ended, the next save removes it and says so. The user's own copies with
// names of the same shape, even one carrying every attribute of a saved file, survive.
TEST(CrashSafeSaves, TheCopyAKilledSaveLeftIsRemovedOnceItsWriterHasEnded)
{
    TempDir dir;
    if (!supportsUserAttributes(dir.path(QString())))
        GTEST_SKIP() << "the temporary folder keeps no extended attributes";
    ASSERT_TRUE(QDir(dir.path(QString())).mkdir(QStringLiteral("real")));
    const QString target = dir.write(QStringLiteral("real/custom_phrase.txt"), "old\r\n");
    const QString link = dir.path(QStringLiteral("custom_phrase.txt"));
    ASSERT_TRUE(QFile::link(target, link));
    const QStringList mine = {QStringLiteral("real/custom_phrase.txt.myCopy"),
                              QStringLiteral("real/custom_phrase.txt.OldOne")};
    for (const QString& name : mine)
        dir.write(name, "mine\r\n");

    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        stopBeforeRename = 1;
        try {
            writeFileAtomically(link, "killed\r\n");
        } catch (...) {
        }
        ::_exit(1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the child saved without renaming, status " << status;

    const QDir folder(dir.path(QStringLiteral("real")));
    QStringList leftovers;
    for (const QString& name : folder.entryList(QDir::Files)) {
        if (isInterruptedWriteLeftover(QStringLiteral("custom_phrase.txt"), name) &&
            TempDir::read(folder.filePath(name)) == "killed\r\n")
            leftovers << folder.filePath(name);
    }
    ASSERT_EQ(leftovers.size(), 1) << folder.entryList().join(u' ').toStdString();
    EXPECT_EQ(TempDir::read(target), "old\r\n");

    // The writer is stopped, not gone: its copy stays.
    AtomicWriteReport report = writeFileAtomically(link, "second\r\n");
    EXPECT_TRUE(report.removedLeftovers.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(leftovers.first()));

    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    report = writeFileAtomically(link, "third\r\n");
    EXPECT_EQ(report.removedLeftovers, leftovers);
    EXPECT_FALSE(QFileInfo::exists(leftovers.first()));
    EXPECT_EQ(TempDir::read(target), "third\r\n");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    for (const QString& name : mine)
        EXPECT_EQ(TempDir::read(dir.path(name)), "mine\r\n") << name.toStdString();

    // A finished save keeps no mark that a copy of it could carry.
    const QString copy = dir.path(QStringLiteral("real/custom_phrase.txt.CpAttr"));
    copyWithAttributes(target, copy);
    report = writeFileAtomically(link, "fourth\r\n");
    EXPECT_TRUE(report.removedLeftovers.isEmpty());
    EXPECT_EQ(TempDir::read(copy), "third\r\n");
}
#endif
