// The main window offscreen: refreshing the list, scrolling it, and start-up.

#include "app/merge/merge_dialog.h"
#include "app/merge/merge_review_model.h"
#include "app/merge/merge_session.h"
#include "bench_tables.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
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

// The refresh of a list whose rows are all wider than the pane, as long multi-line
// phrases are: each row in sight is laid out up to the pane's edge on every repaint.
void update_listbox_long_rows(benchmark::State& state)
{
    const qsizetype lines = state.range(0);
    const QString startupFile = workPath(QStringLiteral("long_rows_%1.txt").arg(lines));
    QByteArray row;
    while (row.size() < 4'000)
        row += "\xe9\x95\xbf\xe7\x9f\xad\xe5\x8f\xa5 Latin words, "
               "\xe2\x80\xa9\xe3\x80\x80\xe3\x80\x80"; // 长短句 ... U+2029, two U+3000
    QFile file(startupFile);
    if (!file.open(QIODevice::WriteOnly))
        state.SkipWithError("the start-up file cannot be written");
    for (qsizetype i = 0; i < lines; ++i)
        file.write(row + "\tc" + QByteArray::number(i) + "\t3\r\n");
    file.close();
    auto window = std::make_unique<WinGUI>(
        silentDialogs(),
        windowEnvironment(workPath(QStringLiteral("long_rows_window_%1").arg(lines)), startupFile));
    QCoreApplication::processEvents();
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

// One keystroke in the search field: the search over the whole table, the model reset
// and the repaint of the rows found. No needle holds the one before it, so none only
// narrows the rows of the last.
void find_rows(benchmark::State& state)
{
    const qsizetype lines = state.range(0);
    const std::unique_ptr<WinGUI> window = startWindow(lines, QStringLiteral("find_%1").arg(lines));
    auto* findBox = window->findChild<QLineEdit*>(QStringLiteral("find_box"));
    auto* list = window->findChild<QTableView*>(QStringLiteral("phrase_list"));
    const QString needles[] = {QStringLiteral("k"), QStringLiteral("中"), QStringLiteral("gh"),
                               QStringLiteral("人")};
    std::size_t next = 0;
    qint64 shown = 0;
    for (auto _ : state) {
        findBox->setText(needles[next++ % std::size(needles)]);
        list->viewport()->repaint();
        QCoreApplication::processEvents();
        shown += list->model()->rowCount();
    }
    state.counters["rows_shown"] =
        benchmark::Counter(double(shown), benchmark::Counter::kAvgIterations);
    countEntries(state, lines);
}

// One keystroke in the code box with a phrase in the text box: the preview line of what
// Rime will offer for the code, found over the whole table, and its repaint.
void code_preview(benchmark::State& state)
{
    const qsizetype lines = state.range(0);
    const std::unique_ptr<WinGUI> window =
        startWindow(lines, QStringLiteral("preview_%1").arg(lines));
    auto* codeBox = window->findChild<QLineEdit*>(QStringLiteral("code_box"));
    auto* preview = window->findChild<QLabel*>(QStringLiteral("code_preview"));
    window->findChild<QPlainTextEdit*>(QStringLiteral("text_box"))
        ->setPlainText(QStringLiteral("我们的"));
    const QString codes[] = {QStringLiteral("wtwu"), QStringLiteral("wtw"), QStringLiteral("q"),
                             QStringLiteral("khlg")};
    std::size_t next = 0;
    for (auto _ : state) {
        codeBox->setText(codes[next++ % std::size(codes)]);
        QCoreApplication::processEvents();
        preview->repaint();
    }
    if (preview->text().isEmpty())
        state.SkipWithError("no preview was shown");
    countEntries(state, 1);
}

// The same while codes are typed key by key: the first key of a code searches the whole
// table, each further key only the lines found for the keys before it.
void code_preview_typing(benchmark::State& state)
{
    const qsizetype lines = state.range(0);
    const std::unique_ptr<WinGUI> window =
        startWindow(lines, QStringLiteral("preview_typing_%1").arg(lines));
    auto* codeBox = window->findChild<QLineEdit*>(QStringLiteral("code_box"));
    auto* preview = window->findChild<QLabel*>(QStringLiteral("code_preview"));
    window->findChild<QPlainTextEdit*>(QStringLiteral("text_box"))
        ->setPlainText(QStringLiteral("我们的"));
    QStringList keys;
    for (const QString& code : {QStringLiteral("wtwu"), QStringLiteral("khlg"),
                                QStringLiteral("qaqb"), QStringLiteral("rqyy")}) {
        for (qsizetype length = 1; length <= code.size(); ++length)
            keys.append(code.left(length));
    }
    qsizetype next = 0;
    for (auto _ : state) {
        codeBox->setText(keys[next++ % keys.size()]);
        QCoreApplication::processEvents();
        preview->repaint();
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

// The dialogs of a merge that ticks every row that can be added.
class MergeAllDialogs final : public SilentDialogs {
public:
    explicit MergeAllDialogs(QString source)
        : m_source(std::move(source))
    {
    }
    QString getOpenFileName(QWidget*, const QString&, const QStringList&) override
    {
        return m_source;
    }
    bool reviewMerge(QWidget*, MergeSession& session) override
    {
        // The review has its own case (merge_review); here only adding and saving count.
        if (state)
            state->PauseTiming();
        session.start();
        session.runToEnd();
        for (qsizetype row = 0; row < static_cast<qsizetype>(session.review().rows().size()); ++row)
            session.review().setTicked(row, true);
        added = session.review().counts().ticked;
        if (state)
            state->ResumeTiming();
        return true;
    }
    qsizetype added = 0;
    benchmark::State* state = nullptr;

private:
    QString m_source;
};

// 合并导入 of a 100,000-line source into a window holding `lines` entries: adding every
// entry that can be added (the review before it is not timed), the save of the table that
// results with its backup, and the report. A fresh window for each run (not timed).
void merge_add(benchmark::State& state)
{
    const qsizetype lines = state.range(0);
    const QString source = customPhraseSourcePath(kMergeSourceLines);
    // The window saves: it works on a copy of the generated table, made again each run.
    const QString folder = workPath(QStringLiteral("merge_%1").arg(lines));
    const WinGUIEnvironment environment =
        windowEnvironment(folder, QDir(folder).filePath(QStringLiteral("custom_phrase.txt")));
    qsizetype added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(environment.defaultPhraseFile);
        QFile::copy(phraseFilePath(lines), environment.defaultPhraseFile);
        auto dialogs = std::make_unique<MergeAllDialogs>(source);
        MergeAllDialogs* answers = dialogs.get();
        answers->state = &state;
        auto window = std::make_unique<WinGUI>(std::move(dialogs), environment);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        window->merge_import();
        QCoreApplication::processEvents();
        state.PauseTiming();
        added = answers->added;
        std::fprintf(stderr, "%s\n", qPrintable(window->statusBar()->currentMessage()));
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["added"] = static_cast<double>(added);
    countEntries(state, lines + added);
}

// The review of a 100,000-line source sorted by a column (a click on its header), and
// back to the source's order: the keys of that column and the order the view shows.
void merge_review_sort(benchmark::State& state)
{
    const auto column = static_cast<int>(state.range(0));
    QFile source(customPhraseSourcePath(kMergeSourceLines));
    if (!source.open(QIODevice::ReadOnly))
        state.SkipWithError("the source cannot be read");
    MergeSession session(source.fileName(), source.readAll(), readSourceTable(1'000),
                         ReviewRules());
    MergeDialog dialog(session);
    dialog.show();
    session.runToEnd();
    QCoreApplication::processEvents();
    auto* view = dialog.findChild<QTableView*>(QStringLiteral("merge_view"));
    if (view->model()->rowCount() == 0)
        state.SkipWithError("the review has no rows");
    for (auto _ : state) {
        view->sortByColumn(column, Qt::AscendingOrder);
        QCoreApplication::processEvents();
        state.PauseTiming();
        view->sortByColumn(-1, Qt::AscendingOrder);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    countEntries(state, view->model()->rowCount());
}

} // namespace

BENCHMARK(merge_review_sort)
    ->Arg(MergeReviewModel::StatusColumn)
    ->Arg(MergeReviewModel::TextColumn)
    ->Arg(MergeReviewModel::WeightColumn)
    ->Arg(MergeReviewModel::NoteColumn)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(update_listbox)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(update_listbox_long_rows)->Arg(1'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(scroll_list)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(find_rows)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(code_preview)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(code_preview_typing)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(startup)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(merge_add)->Arg(1'000'000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace tovalune::bench
