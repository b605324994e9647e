// A save that is cut off at any moment (power loss, the process killed) must leave the
// user's file whole: exactly the content before the save or exactly the content after
// it. A forked child saves over and over and is killed with SIGKILL at seeded random
// moments; after each kill the file is compared byte for byte with what it may hold.
// The child is forked from the test, which has built the contents already, so each of
// the many kills costs no more than the save it interrupts.

#include "support/temp_dir.h"

#include "base/atomic_file.h"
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
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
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

// Kills a saving child `kills` times at seeded random moments and checks the file after
// each kill.
KillReport killSavesRepeatedly(const QString& path, const std::vector<QByteArray>& states,
                               const SaveStep& save, std::chrono::microseconds longestDelay)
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
