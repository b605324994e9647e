#pragma once

// The generated phrase files and the windows that the benchmarks share. Every table is
// generated once per run, in one temporary folder, and reused by every case.

#include "app/window/win_gui.h"
#include "phrases/phrase_lines.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

namespace tovalune::bench {

inline constexpr std::uint64_t kSeed = 0x70A1E2024ull;

// The folder every generated and written file goes to; removed at exit.
QString workPath(const QString& name);

// The phrase file of `lines` lines after the header, generated on first use.
QString phraseFilePath(qsizetype lines);
QByteArray phraseFileBytes(qsizetype lines);
// The header alone.
QString emptyPhraseFilePath();

// The file read by the reading rule, and that list after the save clean-up.
const PhraseLines& parsedLines(qsizetype lines);
const PhraseLines& cleanedLines(qsizetype lines);

// Sources for 合并导入: a generated table of `lines` lines with a seed of its own, as
// read, and its file in the custom-phrase format.
inline constexpr qsizetype kMergeSourceLines = 100'000;
PhraseLines readSourceTable(qsizetype lines);
QString customPhraseSourcePath(qsizetype lines);

// The installed Wubi table of the source tree.
QString wubiTablePath();

// A window environment in a folder of its own, with the real Wubi table and icon and
// `startupFile` as the default phrase file (no settings file exists, so it is loaded).
WinGUIEnvironment windowEnvironment(const QString& folder, const QString& startupFile);

// The dialogs of a window nobody looks at: every message box is printed and dropped,
// every file dialog and choice cancelled, every question to go on answered yes.
class SilentDialogs : public UserDialogs {
public:
    void showMessage(QWidget*, MessageKind, const QString& text) override
    {
        std::fprintf(stderr, "message box: %s\n", qPrintable(text));
    }
    QString getOpenFileName(QWidget*, const QString&, const QStringList&) override { return {}; }
    QString getSaveFileName(QWidget*, const QString&, const QStringList&, const QString&,
                            const QString&) override
    {
        return {};
    }
    int chooseItem(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        return -1;
    }
    FileChangedAnswer askFileChanged(QWidget*, const QString&) override
    {
        return FileChangedAnswer::Overwrite;
    }
    // A benchmark measures the change, so it always goes on.
    bool confirmChange(QWidget*, const QString&, const QString&, const QString&) override
    {
        return true;
    }
    std::optional<qsizetype> chooseBackup(QWidget*, const QString&,
                                          const QList<BackupChoice>&) override
    {
        return std::nullopt;
    }
    bool reviewMerge(QWidget*, MergeSession&) override { return false; }
    bool reviewSyncMerge(QWidget*, SyncSession&) override { return false; }
};

std::unique_ptr<UserDialogs> silentDialogs();

// A window that edits a copy of `file` in the folder `folderName` (so the generated table
// stays as generated), writing in the background as the program does, with the table
// saved once: the generated blank and comment lines are gone, so that what follows
// changes single entries.
std::unique_ptr<WinGUI> windowOnSavedCopy(const QString& folderName, const QString& file);

// Reports time per entry: "per_entry" in seconds and items per second.
void countEntries(benchmark::State& state, qsizetype entries);

// Peak and current resident set of this process, in kB, from /proc/self/status.
struct ResidentSet {
    qint64 peakKb = -1;
    qint64 currentKb = -1;
};
ResidentSet residentSet();

} // namespace tovalune::bench
