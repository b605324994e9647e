// The main window offscreen: refreshing the list, scrolling it, and start-up.

#include "bench_tables.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <QTableView>

namespace tovalune::bench {

namespace {

// A shown window whose start-up file holds `lines` lines, all events handled.
std::unique_ptr<WinGUI> startWindow(qsizetype lines, const QString& folderName)
{
    const QString startupFile = phraseFilePath(lines);
    auto window = std::make_unique<WinGUI>(silentDialogs(),
                                           windowEnvironment(workPath(folderName), startupFile));
    QCoreApplication::processEvents();
    return window;
}

// The refresh after every read and save, with the view's delayed relayout and the
// repaint of the visible rows that it causes.
void update_listbox(benchmark::State& state)
{
    const qsizetype lines = state.range(0);
    const std::unique_ptr<WinGUI> window =
        startWindow(lines, QStringLiteral("listbox_%1").arg(lines));
    if (window->phrase_lines().size() == 0 && lines > 0)
        state.SkipWithError("the start-up file was not loaded");
    for (auto _ : state) {
        window->update_listbox();
        QCoreApplication::processEvents();
    }
    countEntries(state, lines);
}

// One jump of the scrollbar to another part of the list and the repaint that follows;
// per entry here means per jump.
void scroll_list(benchmark::State& state)
{
    const qsizetype lines = state.range(0);
    const std::unique_ptr<WinGUI> window =
        startWindow(lines, QStringLiteral("scroll_%1").arg(lines));
    auto* list = window->findChild<QTableView*>(QStringLiteral("phrase_list"));
    QScrollBar* bar = list->verticalScrollBar();
    const int maximum = std::max(bar->maximum(), 1);
    int value = 0;
    for (auto _ : state) {
        value = static_cast<int>((qint64(value) + 7919 * 13) % maximum);
        bar->setValue(value);
        list->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    countEntries(state, 1);
}

// From creating the window to the window shown and painted, with the real Wubi table.
void startup(benchmark::State& state)
{
    const qsizetype lines = state.range(0);
    const WinGUIEnvironment environment =
        windowEnvironment(workPath(QStringLiteral("startup_%1").arg(lines)), phraseFilePath(lines));
    for (auto _ : state) {
        auto window = std::make_unique<WinGUI>(silentDialogs(), environment);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window->phrase_lines().size());
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    countEntries(state, lines);
}

} // namespace

BENCHMARK(update_listbox)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(scroll_list)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(startup)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace tovalune::bench
