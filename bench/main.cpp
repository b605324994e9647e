// tovalune_bench: runs every case, then prints each case's time per entry and its ratio
// to the input/output floor of the same table size, measures a cold start-up and the
// memory of a million-entry table in child processes of its own, and checks the goals.
//
//   tovalune_bench [benchmark flags]   all cases, then the child-process measurements
//   tovalune_bench --memory            only the child-process measurements
//   tovalune_bench --no-probes         only the cases

#include "bench_tables.h"
#include "command_probe.h"
#include "phrases/phrase_file.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tovalune::bench {

namespace {

// The table size shared by the memory measurements and the full undo and single-command runs.
// measureUndoHistory compares its argument with this value to decide which goals apply.
constexpr qsizetype kMemoryLines = 1'000'000;
constexpr qsizetype kStartupLines = 100'000;
// Each run is a separate process, so a start-up can't profit from what an earlier one left in
// memory.
constexpr int kStartupRuns = 5;

// Keeps the real time per iteration of every case (the median when repeated) while the
// console shows them as usual.
class SummaryReporter final : public benchmark::ConsoleReporter {
public:
    SummaryReporter()
        : ConsoleReporter(OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // One call can carry plain runs and aggregates together. The loop picks out what is kept,
        // and the whole batch still goes to the base class below, so the console output loses
        // nothing.
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Mean, standard deviation and the other aggregates share the key of their case, so
            // letting them through would mix them up with times.
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            // The key is the function name, a slash and the arguments, such as "reading/1000000".
            // A case without arguments keeps the slash, as in "load_wubi_dict/", and ns() and
            // cpuNs() build their lookups the same way.
            const std::string key = run.run_name.function_name + "/" + run.run_name.args;
            // The multiplier is units per second: 1e3 for milliseconds gives a factor of 1e6, so
            // an adjusted time of 12.5 ms is stored as 12,500,000 ns.
            const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // The first plain run fills an empty slot and later repetitions leave it alone. A
            // median overwrites whatever is there, so it wins once it is reported.
            if (median || !m_nanoseconds.contains(key)) {
                m_nanoseconds[key] = run.GetAdjustedRealTime() * toNs;
                m_cpuNanoseconds[key] = run.GetAdjustedCPUTime() * toNs;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Nanoseconds per iteration, or a negative number when the case did not run.
    double ns(const std::string& name, qsizetype arg = -1) const
    {
        // A negative arg stands for a case registered without arguments and yields the key with a
        // bare trailing slash.
        const auto found =
            m_nanoseconds.find(name + "/" + (arg < 0 ? std::string() : std::to_string(arg)));
        return found == m_nanoseconds.end() ? -1.0 : found->second;
    }

    // The same in processor time of this process, which other load on the machine
    // disturbs less.
    double cpuNs(const std::string& name, qsizetype arg = -1) const
    {
        const auto found =
            m_cpuNanoseconds.find(name + "/" + (arg < 0 ? std::string() : std::to_string(arg)));
        return found == m_cpuNanoseconds.end() ? -1.0 : found->second;
    }

private:
    std::map<std::string, double> m_nanoseconds;
    std::map<std::string, double> m_cpuNanoseconds;
};

// One line of the closing list. known is false when the value could not be measured, and met then
// says nothing, so printGoals looks at known first.
struct Goal {
    std::string what;
    std::string measured;
    bool known;
    bool met;
};

// Filled by printSummary and the measure functions in the order they run, and printed once at the
// end by printGoals in that same order.
std::vector<Goal> g_goals;

// Records an "at most" goal: the limit itself still passes. A negative value is the sign for "not
// measured" throughout this code, so callers pass -1 when an input is missing. The format must
// take exactly one double.
void addGoal(const std::string& what, double value, double limit, const char* format)
{
    char measured[128];
    std::snprintf(measured, sizeof measured, format, value);
    // The formatted text is dropped for a negative value, so a -1 doesn't show up as if it were a
    // result.
    g_goals.push_back({what, value < 0 ? std::string("not measured") : measured, value >= 0,
                       value >= 0 && value <= limit});
}

// The summary looks results up by these exact sizes. A case that did not run at one of them is
// left out of the table there, and goals that need it count as not measured.
constexpr qsizetype kSizes[] = {1'000, 10'000, 100'000, 1'000'000};

void printSummary(const SummaryReporter& results)
{
    // A row of the table. With more than one part, the row's time is the sum of separately
    // measured cases, as for "save_cleanup+writing".
    struct Case {
        const char* name;
        std::vector<std::string> parts;
    };
    // The goals below pick rows by position: 1 is reading, 4 the combined save, 5 counts and 6
    // organize. Inserting or reordering rows means changing those indices too.
    const std::vector<Case> cases = {
        {"floor_io", {"floor_io"}},
        {"reading", {"reading"}},
        {"save_cleanup", {"save_cleanup"}},
        {"writing", {"writing"}},
        {"save_cleanup+writing", {"save_cleanup", "writing"}},
        {"counts", {"counts"}},
        {"organize", {"organize"}},
        {"update_listbox", {"update_listbox"}},
        {"floor_write", {"floor_write"}},
        {"save_write", {"save_write"}},
    };
    // Adds up the parts at one size. One missing part makes the whole sum -1, because a partial
    // sum would look like a faster result than it is.
    const auto total = [&](const Case& c, qsizetype n, bool cpu = false) {
        double sum = 0;
        for (const std::string& part : c.parts) {
            const double ns = cpu ? results.cpuNs(part, n) : results.ns(part, n);
            if (ns < 0)
                return -1.0;
            sum += ns;
        }
        return sum;
    };

    std::printf("\nTime per entry and ratio to the input/output floor of the same table size\n");
    std::printf("%-22s %9s %12s %12s %9s %12s\n", "case", "N", "ms", "ns/entry", "x floor",
                "cpu ms");
    for (const Case& c : cases) {
        for (qsizetype n : kSizes) {
            const double ns = total(c, n);
            if (ns < 0)
                continue;
            const double floor = results.ns("floor_io", n);
            // Times are held in nanoseconds, so dividing by 1e6 gives milliseconds. At N =
            // 100,000, a time of 20,000,000 ns prints as 20.000 ms and 200.0 ns per entry. A ratio
            // of -1.00 means the floor case did not run.
            std::printf("%-22s %9lld %12.3f %12.1f %9.2f %12.3f\n", c.name,
                        static_cast<long long>(n), ns / 1e6, ns / double(n),
                        floor > 0 ? ns / floor : -1.0, total(c, n, true) / 1e6);
        }
    }

    // Gives -1 when either side is missing, which addGoal turns into "not measured". It also keeps
    // a zero floor from being divided by.
    const auto ratioToFloor = [&](const Case& c, qsizetype n) {
        const double ns = total(c, n);
        const double floor = results.ns("floor_io", n);
        return ns < 0 || floor <= 0 ? -1.0 : ns / floor;
    };
    addGoal("reading <= 8 x floor at 1,000,000", ratioToFloor(cases[1], 1'000'000), 8, "%.2f x");
    addGoal("save clean-up + writing <= 3 x floor at 1,000,000", ratioToFloor(cases[4], 1'000'000),
            3, "%.2f x");
    addGoal("organize <= 5 x floor at 1,000,000", ratioToFloor(cases[6], 1'000'000), 5, "%.2f x");
    // 合并导入 of 100,000 into 1,000,000 saves 1.1 million lines: the save's goal for them.
    const double mergeAdd = results.ns("merge_add", 1'000'000);
    const double floorMillion = results.ns("floor_io", 1'000'000);
    // The floor was measured at 1,000,000 lines and is scaled up by 1.1 to match the merged table.
    // With a floor of 100 ms the base becomes 110 ms, so the merge may take up to 330 ms.
    addGoal("merge_add <= 3 x floor of 1.1 million lines",
            mergeAdd < 0 || floorMillion <= 0 ? -1 : mergeAdd / (floorMillion * 1.1), 3, "%.2f x");
    // This pair is judged against floor_write rather than floor_io, so only writing is compared
    // with writing.
    const double saveWrite = results.ns("save_write", 1'000'000);
    const double floorWrite = results.ns("floor_write", 1'000'000);
    addGoal("one save's write (copy, atomic write, fingerprint) <= 1.5 x floor_write at "
            "1,000,000",
            saveWrite < 0 || floorWrite <= 0 ? -1 : saveWrite / floorWrite, 1.5, "%.2f x");
    addGoal("counts <= 4 x floor at 1,000,000", ratioToFloor(cases[5], 1'000'000), 4, "%.2f x");
    // A repaint of the rows in sight costs about 1 ms whatever N is: what a user can
    // feel is a refresh that takes a noticeable share of a frame.
    for (qsizetype n : kSizes) {
        const double refresh = results.ns("update_listbox", n);
        addGoal("update_listbox <= 2 ms per refresh at " + std::to_string(n),
                refresh < 0 ? -1 : refresh / 1e6, 2, "%.2f ms");
    }

    // Linear growth: time per entry at 1,000,000 against 10,000; Organize may grow with
    // log n on top.
    for (const Case& c : cases) {
        const double small = total(c, 10'000);
        const double large = total(c, 1'000'000);
        // Compares time per entry, not total time. 2 ms at 10,000 is 200 ns each and 300 ms at
        // 1,000,000 is 300 ns each, so the growth is 1.5 and within the limit of 2.
        double growth = small <= 0 || large < 0 ? -1.0 : (large / 1e6) / (small / 1e4);
        std::string what = std::string(c.name) + " per entry at 1,000,000 <= 2 x that at 10,000";
        if (std::string(c.name) == "organize" && growth > 0) {
            // log(1e6) / log(1e4) is 6 / 4 = 1.5, so organize may grow by up to 3 in raw time per
            // entry before it passes the limit of 2. The check for growth > 0 leaves the -1 marker
            // untouched.
            growth /= std::log(1e6) / std::log(1e4);
            what += " (per n log n)";
        }
        addGoal(what, growth, 2, "%.2f x");
    }

    const double wubi = results.ns("load_wubi_dict");
    addGoal("load_wubi_dict <= 30 ms", wubi < 0 ? -1 : wubi / 1e6, 30, "%.1f ms");
    const double find = results.ns("find_rows", 1'000'000);
    addGoal("find: one keystroke's search and repaint at 1,000,000 <= 100 ms",
            find < 0 ? -1 : find / 1e6, 100, "%.1f ms");
    const double preview = results.ns("code_preview", 1'000'000);
    addGoal("code preview update at 1,000,000 <= 16 ms (one frame)",
            preview < 0 ? -1 : preview / 1e6, 16, "%.1f ms");
    const double startup = results.ns("startup", kStartupLines);
    addGoal("start-up with 100,000 entries <= 300 ms (window reopened in one process)",
            startup < 0 ? -1 : startup / 1e6, 300, "%.1f ms");
}

// ---- Measurements in child processes ------------------------------------------------

struct ProbeResult {
    bool ok = false;
    QList<QByteArray> fields;
};

// Starts this same executable again with "flag=file", which main recognises and hands to the
// matching probe function. A fresh process keeps one measurement's memory and caches out of the
// next.
ProbeResult runProbe(const QString& flag, const QString& file)
{
    QProcess child;
    // Errors and warnings of the child go straight to this process's error output, which keeps
    // them out of the text that is parsed below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {flag + u'=' + file});
    // The wait has no time limit, since a large table can take long. A child that fails to start
    // or returns a non-zero code gives an empty result with ok false.
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return {};
    // Trimming removes the final newline. Without it the split would end in an empty piece, and
    // that would be taken as the last line.
    const QByteArray output = child.readAllStandardOutput().trimmed();
    const QList<QByteArray> lines = output.split('\n');
    // Only the last line counts, so anything the child printed earlier is ignored.
    return {true, lines.constLast().split(' ')};
}

// Runs the probe twice, on an empty table and on the full one, and judges the difference. That
// takes out what the program and its libraries need by themselves.
void measureMemory(const char* label, const QString& flag)
{
    const QString full = phraseFilePath(kMemoryLines);
    const ProbeResult empty = runProbe(flag, emptyPhraseFilePath());
    const ProbeResult loaded = runProbe(flag, full);
    // Two fields, peak and resident, are the least that both memory probes print. The goal is
    // still recorded as not measured, so a failure shows in the closing list.
    if (!empty.ok || !loaded.ok || empty.fields.size() < 2 || loaded.fields.size() < 2) {
        std::printf("%s: the measurement failed\n", label);
        addGoal(std::string(label) + " peak above empty <= 3 x file size", -1, 3, "%.2f x");
        return;
    }
    // File size and memory are both brought to MiB, from bytes and from KiB, so their ratio has no
    // unit. A 20 MiB file with peaks of 60 and 110 MiB gives 50 / 20 = 2.5 x.
    const double fileMb = double(QFileInfo(full).size()) / (1024.0 * 1024.0);
    const double emptyPeak = empty.fields[0].toDouble() / 1024.0;
    const double emptyRss = empty.fields[1].toDouble() / 1024.0;
    const double loadedPeak = loaded.fields[0].toDouble() / 1024.0;
    const double loadedRss = loaded.fields[1].toDouble() / 1024.0;
    std::printf("%s, 1,000,000 entries (file %.1f MiB):\n", label, fileMb);
    std::printf("  empty table: peak %.1f MiB, resident %.1f MiB\n", emptyPeak, emptyRss);
    std::printf("  loaded:      peak %.1f MiB, resident %.1f MiB\n", loadedPeak, loadedRss);
    std::printf("  above empty: peak %.1f MiB (%.2f x file), resident %.1f MiB (%.2f x file)\n",
                loadedPeak - emptyPeak, (loadedPeak - emptyPeak) / fileMb, loadedRss - emptyRss,
                (loadedRss - emptyRss) / fileMb);
    addGoal(std::string(label) + ": peak above empty <= 3 x file size",
            (loadedPeak - emptyPeak) / fileMb, 3, "%.2f x");
    // The core probe prints three fields and stops here. The window probe prints five, the last
    // two taken after saving.
    if (empty.fields.size() < 5 || loaded.fields.size() < 5)
        return;
    // The window, saved once and after a few confirms: resident is what the goal counts.
    const double emptySavedRss = empty.fields[4].toDouble() / 1024.0;
    const double savedPeak = loaded.fields[3].toDouble() / 1024.0;
    const double savedRss = loaded.fields[4].toDouble() / 1024.0;
    std::printf("  after the first save and 5 confirms: resident %.1f MiB above empty (%.2f x "
                "file), peak %.1f MiB above empty (%.2f x file)\n",
                savedRss - emptySavedRss, (savedRss - emptySavedRss) / fileMb,
                savedPeak - emptyPeak, (savedPeak - emptyPeak) / fileMb);
    addGoal(std::string(label) + ": resident above empty when opened <= 2 x file size",
            (loadedRss - emptyRss) / fileMb, 2, "%.2f x");
    addGoal(std::string(label) + ": resident above empty after a save and confirms <= 2 x file",
            (savedRss - emptySavedRss) / fileMb, 2, "%.2f x");
}

void measureColdStartup()
{
    std::vector<double> times;
    const QString file = phraseFilePath(kStartupLines);
    for (int run = 0; run < kStartupRuns; ++run) {
        const ProbeResult result = runProbe(QStringLiteral("--probe-startup"), file);
        // A failed run is skipped rather than counted as zero, so the median rests on the runs
        // that worked, and their number is printed with it.
        if (result.ok && !result.fields.isEmpty())
            times.push_back(result.fields[0].toDouble());
    }
    if (times.empty()) {
        addGoal("cold start-up with 100,000 entries <= 300 ms", -1, 300, "%.1f ms");
        return;
    }
    std::sort(times.begin(), times.end());
    // With five results this is the third smallest. With an even number it is the upper of the two
    // middle ones: of four, the third.
    const double median = times[times.size() / 2];
    std::printf("Cold start-up with 100,000 entries, WinGUI created to window shown, %zu runs: "
                "median %.1f ms, best %.1f ms\n",
                times.size(), median, times.front());
    addGoal("cold start-up with 100,000 entries <= 300 ms (fresh process)", median, 300, "%.1f ms");
}

// The undo history of single-entry changes of a large table: its memory should follow the
// size of the changes, not of the table; and the time one confirm keeps the window busy,
// and until the file holds it.
void measureUndoHistory(qsizetype lines)
{
    const QString file = phraseFilePath(lines);
    const ProbeResult result = runProbe(QStringLiteral("--probe-undo-memory"), file);
    // The million-entry run checks the history and its memory as well as the busy time. The
    // smaller run adds a goal only for the busy time, and adds none when it fails.
    const bool full = lines == kMemoryLines;
    if (!result.ok || result.fields.size() < 5) {
        std::printf("Undo history at %lld entries: the measurement failed\n",
                    static_cast<long long>(lines));
        if (full)
            addGoal("undo: 100 single-entry confirms at 1,000,000 entries all kept", -1, 100,
                    "%.0f");
        return;
    }
    const double fileMb = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
    const double growthMb = result.fields[0].toDouble() / 1024.0;
    const double steps = result.fields[1].toDouble();
    const double msBusy = result.fields[2].toDouble();
    const double peakGrowthMb = result.fields[3].toDouble() / 1024.0;
    const double msDurable = result.fields[4].toDouble();
    // The sixth field is optional, as only five are required above. Without it the announcement
    // time is shown as 0.
    const double msAnnounce = result.fields.size() > 5 ? result.fields[5].toDouble() : 0;
    std::printf("100 single-entry confirms at %lld entries: resident %+.1f MiB (%.2f x file), "
                "peak %+.1f MiB, %.0f steps to undo, per confirm %.1f ms busy, %.1f ms until "
                "the file holds it, then %.1f ms busy announcing it\n",
                static_cast<long long>(lines), growthMb, growthMb / fileMb, peakGrowthMb, steps,
                msBusy, msDurable, msAnnounce);
    if (!full) {
        addGoal("confirm at 100,000 entries: window busy <= 16 ms (one frame)", msBusy, 16,
                "%.1f ms");
        return;
    }
    // Each confirm saves, so a kept step is one the user can take back from the file too.
    g_goals.push_back({"undo: 100 single-entry confirms at 1,000,000 entries all kept",
                       std::to_string(static_cast<int>(steps)) + " steps", true, steps >= 100});
    addGoal("undo: resident growth after them <= 0.5 x file size", growthMb / fileMb, 0.5,
            "%.2f x");
    addGoal("confirm at 1,000,000 entries: window busy <= 50 ms", msBusy, 50, "%.1f ms");
}

// Every command that loads or changes one entry, at a realistic large table: each should
// keep the window busy no longer than one frame.
void measureSingleCommands(qsizetype lines)
{
    const ProbeResult result =
        runProbe(QStringLiteral("--probe-single-commands"), phraseFilePath(lines));
    // The child sends a median and a longest time for each command, then one closing value. Three
    // commands would make 3 x 2 + 1 = 7 fields, with the closing one at index 6.
    const qsizetype fields = qsizetype(kSingleCommands.size()) * 2 + 1;
    if (!result.ok || result.fields.size() < fields) {
        std::printf("Single-entry commands at %lld entries: the measurement failed\n",
                    static_cast<long long>(lines));
        addGoal("single-entry commands at " + std::to_string(lines) +
                    " entries: window busy <= 16 ms",
                -1, 16, "%.1f ms");
        return;
    }
    std::printf("Single-entry commands at %lld entries, window busy (median / longest of 20):\n",
                static_cast<long long>(lines));
    double worst = 0;
    for (std::size_t i = 0; i < kSingleCommands.size(); ++i) {
        // Command i has its median at 2i and its longest time at 2i + 1, in the order of
        // kSingleCommands. Both processes run the same executable, so the list is the same on
        // either side.
        const double med = result.fields[qsizetype(i) * 2].toDouble();
        const double longest = result.fields[qsizetype(i) * 2 + 1].toDouble();
        std::printf("  %-24s %7.2f ms %7.2f ms\n", kSingleCommands[i], med, longest);
        // The goal follows the slowest median. The longest single times are printed but not
        // judged, so one disturbed run can't decide the outcome.
        worst = std::max(worst, med);
    }
    std::printf("  until the file holds a confirm: %.2f ms (median)\n",
                result.fields[fields - 1].toDouble());
    addGoal("single-entry commands at " + std::to_string(lines) +
                " entries: each keeps the window busy <= 16 ms (slowest median)",
            worst, 16, "%.1f ms");
}

void printGoals()
{
    std::printf("\nGoals\n");
    for (const Goal& goal : g_goals)
        std::printf("  %-7s %-80s %s\n",
                    !goal.known ? "?"
                    : goal.met  ? "met"
                                : "MISSED",
                    goal.what.c_str(), goal.measured.c_str());
}

// ---- The child processes' side ------------------------------------------------------

int probeWindowMemory(const QString& file)
{
    // The window saves: it works on a copy, so the generated table stays as generated.
    const QString folder = workPath(QStringLiteral("memory_window"));
    QDir().mkpath(folder);
    const QString copy = QDir(folder).filePath(QStringLiteral("custom_phrase.txt"));
    // QFile::copy does not overwrite an existing file, so a copy left by an earlier run has to go
    // first. Otherwise the probe would measure that old table.
    QFile::remove(copy);
    QFile::copy(file, copy);
    WinGUI window(silentDialogs(), windowEnvironment(folder, copy));
    QCoreApplication::processEvents();
    // Taken before the save, so these figures show the table as merely opened. They become the
    // first two fields of the output.
    const ResidentSet opened = residentSet();
    // Then as it stands once the first save has cleaned the table up and a few confirms
    // have built what follows single lines (the clean-up's index, the kept counts).
    window.save_phrases();
    QCoreApplication::processEvents();
    // The boxes are found by object name, so renaming them in the window breaks this probe.
    auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("text_box"));
    auto* code = window.findChild<QLineEdit*>(QStringLiteral("code_box"));
    for (int i = 0; i < 5; ++i) {
        // The number makes text and code differ in each round, so no confirm repeats the entry
        // before it.
        text->setPlainText(QStringLiteral("内存%1").arg(i));
        code->setText(QStringLiteral("zzzm%1").arg(i));
        window.confirm_edit();
        QCoreApplication::processEvents();
    }
    // Writes that run elsewhere are waited for: what they hold is let go once written.
    QElapsedTimer patience;
    patience.start();
    // Events keep being handled during the two seconds, so results that finished writes post to
    // the window are processed before memory is read.
    while (patience.elapsed() < 2'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const ResidentSet saved = residentSet();
    std::printf("%lld %lld %lld %lld %lld\n", static_cast<long long>(opened.peakKb),
                static_cast<long long>(opened.currentKb),
                static_cast<long long>(window.phrase_lines().size()),
                static_cast<long long>(saved.peakKb), static_cast<long long>(saved.currentKb));
    return 0;
}

int probeCoreMemory(const QString& file)
{
    const PhraseLines lines = readPhraseFile(file);
    // The lines are still held at this point, and their size is read afterwards, so the figure
    // includes the loaded table.
    const ResidentSet rss = residentSet();
    std::printf("%lld %lld %lld\n", static_cast<long long>(rss.peakKb),
                static_cast<long long>(rss.currentKb), static_cast<long long>(lines.size()));
    return 0;
}

int probeUndoMemory(const QString& file)
{
    const std::unique_ptr<WinGUI> owned = windowOnSavedCopy(QStringLiteral("undo_memory"), file);
    WinGUI& window = *owned;
    // The baseline comes after the window has opened its table, so the growth reported later
    // covers the confirms and not the loading.
    const ResidentSet before = residentSet();
    auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("text_box"));
    auto* code = window.findChild<QLineEdit*>(QStringLiteral("code_box"));
    auto* weight = window.findChild<QLineEdit*>(QStringLiteral("weight_box"));
    // When the file holds a confirm: its write is done on its thread and announced on the
    // window's, which the window then spends on the announcement (the count, the notices).
    QElapsedTimer timer;
    // Both times count from the start of the current confirm, because the timer is restarted in
    // each round. In writtenAt, -1 means that the write has not been announced yet.
    qint64 writtenAt = -1;
    qint64 doneAt = -1;
    QObject::connect(window.document(), &PhraseDocument::writingChanged, &window,
                     [&](bool writing) {
                         if (!writing)
                             doneAt = timer.nsecsElapsed();
                     });
    QObject::connect(window.document(), &PhraseDocument::fileWritten, &window,
                     [&] { writtenAt = timer.nsecsElapsed(); });
    double busyNs = 0;
    double durableNs = 0;
    double announceNs = 0;
    constexpr int kConfirms = 100;
    for (int i = 0; i < kConfirms; ++i) {
        // Codes of their own, so that each confirm adds one entry and the clean-up keeps it.
        text->setPlainText(QStringLiteral("撤销%1").arg(i));
        code->setText(QStringLiteral("zzzq%1").arg(i));
        weight->setText(QStringLiteral("5"));
        // Reset before the confirm, since the write may finish while the call or its events are
        // still running. A later reset could wipe out that result and leave the loop waiting for
        // it.
        writtenAt = -1;
        timer.start();
        window.confirm_edit();
        QCoreApplication::processEvents();
        // Busy time covers the confirm and the events it leaves behind, but not the wait for the
        // write that follows.
        busyNs += double(timer.nsecsElapsed());
        QElapsedTimer patience;
        patience.start();
        // Handles events until the announcement arrives, for at most a minute. This also finishes
        // one write before the next confirm starts, so the rounds don't overlap.
        while (writtenAt < 0 && patience.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        durableNs += double(writtenAt);
        announceNs += double(writtenAt - doneAt);
    }
    const ResidentSet after = residentSet();
    const auto* history = window.findChild<QUndoStack*>();
    // Sums in nanoseconds become milliseconds per confirm: 250,000,000 ns over 100 confirms is
    // 2.50. measureUndoHistory reads these six fields by position.
    std::printf("%lld %d %.2f %lld %.2f %.2f\n",
                static_cast<long long>(after.currentKb - before.currentKb),
                history ? history->count() : -1, busyNs / 1e6 / kConfirms,
                static_cast<long long>(after.peakKb - before.peakKb), durableNs / 1e6 / kConfirms,
                announceNs / 1e6 / kConfirms);
    return 0;
}

int probeStartup(const QString& file)
{
    const QString folder = workPath(QStringLiteral("cold_startup"));
    // Folder and environment are prepared before the timer starts, so only building the window and
    // handling its first events are timed.
    const WinGUIEnvironment environment = windowEnvironment(folder, file);
    QElapsedTimer timer;
    timer.start();
    WinGUI window(silentDialogs(), environment);
    QCoreApplication::processEvents();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%.3f %lld\n", ms, static_cast<long long>(window.phrase_lines().size()));
    return 0;
}

} // namespace

} // namespace tovalune::bench

int main(int argc, char* argv[])
{
    using namespace tovalune::bench;
    // Without a display setting of the user's own, windows are drawn off screen. This must come
    // before QApplication is created, and child processes inherit it.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Our own flags; the rest go to Google Benchmark.
    bool probesOnly = false;
    bool probes = true;
    QString probe;
    QString probeFile;
    std::vector<char*> rest;
    // Starts at 0 so that the program name lands in rest, where both QApplication and Google
    // Benchmark expect it as the first argument.
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--memory") {
            probesOnly = true;
        } else if (arg == "--no-probes") {
            // Given together with --memory this has no effect: the condition further down runs the
            // child measurements when either variable is true.
            probes = false;
        } else if (arg.starts_with("--probe-") && arg.find('=') != std::string::npos) {
            // Splits at the first equals sign, so a path that contains further ones stays whole.
            // "--probe-startup=/tmp/a=b" gives the flag "--probe-startup" and the file "/tmp/a=b".
            probe = QString::fromStdString(arg.substr(0, arg.find('=')));
            probeFile = QString::fromStdString(arg.substr(arg.find('=') + 1));
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    // Argument arrays end in a null pointer by convention. The count is taken beforehand, so it
    // leaves this one out.
    rest.push_back(nullptr);

    // The probes run without a window when they measure the core alone.
    if (probe == QStringLiteral("--probe-core-memory"))
        return probeCoreMemory(probeFile);

    // QApplication keeps referring to the count and the array, so both must outlive it and rest
    // must not grow from here on. It also removes the Qt options it knows before Google Benchmark
    // sees the list.
    QApplication app(restCount, rest.data());
    if (probe == QStringLiteral("--probe-window-memory"))
        return probeWindowMemory(probeFile);
    if (probe == QStringLiteral("--probe-startup"))
        return probeStartup(probeFile);
    if (probe == QStringLiteral("--probe-undo-memory"))
        return probeUndoMemory(probeFile);
    if (probe == QStringLiteral("--probe-single-commands"))
        return probeSingleCommands(probeFile);

    SummaryReporter reporter;
    if (!probesOnly) {
        benchmark::Initialize(&restCount, rest.data());
        // Initialize takes out the flags it understands. Whatever remains besides the program name
        // is unknown, and the program stops before any case runs.
        if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
            return 1;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        // Must follow the run, since it reads the times that the reporter has collected by then.
        printSummary(reporter);
        benchmark::Shutdown();
    }
    if (probes || probesOnly) {
        std::printf("\nMeasured in child processes\n");
        // Pushes the heading out before the long measurements, so that it appears ahead of
        // anything the children write to the error output.
        std::fflush(stdout);
        measureColdStartup();
        measureMemory("Memory, window with the real Wubi table",
                      QStringLiteral("--probe-window-memory"));
        measureMemory("Memory, reading rule alone", QStringLiteral("--probe-core-memory"));
        measureUndoHistory(100'000);
        measureUndoHistory(kMemoryLines);
        measureSingleCommands(100'000);
        measureSingleCommands(kMemoryLines);
    }
    // Prints the goals of whichever parts ran. A missed goal does not change the exit code, so a
    // caller has to read the list.
    printGoals();
    return 0;
}
