// 从其他电脑合并… at the size of a large table: another computer's copy of 100,000 entries
// merged three ways against a base and a table of as many, to the filled review.

#include "app/merge/sync_review_model.h"
#include "app/merge/sync_session.h"
#include "base/atomic_file.h"
#include "bench_tables.h"
#include "phrases/phrase_file.h"

#include <benchmark/benchmark.h>

namespace tovalune::bench {

namespace {

// `lines` with every `every`-th line, in turn, dropped, given another weight, or followed
// by a new entry of this side's own (`mark` keeps the two sides' new entries apart).
PhraseLines changed(const PhraseLines& lines, qsizetype every, qsizetype offset,
                    const std::string& mark)
{
    PhraseLines result;
    qsizetype added = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::string line(lines[i]);
        if ((i + offset) % every != 0) {
            result.append(line);
            continue;
        }
        switch ((i / every) % 3) {
        case 0: // dropped
            break;
        case 1: // another weight
            result.append(line.substr(0, line.rfind('\t')) + "\t9\n");
            break;
        default: // kept, and one entry of this side's own added
            result.append(line);
            ++added;
            result.append("同步" + mark + std::to_string(added - 1) + "\tzz" + mark +
                          std::to_string(added) + "\t1\n");
            break;
        }
    }
    return result;
}

// The base is the 100,000-line table; that computer changed one entry in a hundred, this
// one one in 250. The copy is read from its file, decoded, compared with the base and
// the table on the session's thread, and the review's model filled.
void sync_merge_review(benchmark::State& state)
{
    const qsizetype lines = state.range(0);
    const PhraseLines& base = cleanedLines(lines);
    const PhraseLines theirs = changed(base, 100, 0, "a");
    const PhraseLines ours = changed(base, 250, 7, "b");
    const QString copy = workPath(QStringLiteral("sync_copy.txt"));
    writeFileAtomically(copy, renderPhraseFile(fixedHeaderLines(), theirs));
    const QByteArray baseBytes = renderPhraseFile(fixedHeaderLines(), base);
    qsizetype rows = 0;
    for (auto _ : state) {
        SyncSession session(QStringLiteral("office"), copy, baseBytes, ours,
                            CleanupMode::OnePerCode);
        SyncReviewModel model(session);
        session.start();
        session.runToEnd();
        model.reload();
        if (!session.isComplete())
            state.SkipWithError(session.problem().toStdString().c_str());
        rows = model.rowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["review_rows"] = static_cast<double>(rows);
    countEntries(state, lines);
}

} // namespace

BENCHMARK(sync_merge_review)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace tovalune::bench
