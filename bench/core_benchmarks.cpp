// The rules of the phrase table, the Wubi table and the editor, without a window, and
// the input/output floor they are measured against.

#include "base/atomic_file.h"
#include "base/backup_store.h"
#include "base/file_fingerprint.h"
#include "base/text_decoding.h"
#include "bench_tables.h"
#include "editor/format_text.h"
#include "phrases/code_preview.h"
#include "phrases/custom_phrase_export.h"
#include "phrases/merge_review.h"
#include "phrases/microsoft_phrases.h"
#include "phrases/organize.h"
#include "phrases/phrase_check.h"
#include "phrases/phrase_file.h"
#include "phrases/phrase_source.h"
#include "phrases/table_cleanup.h"
#include "phrases/text_replacements.h"
#include "table_generator.h"
#include "wubi/code_words.h"
#include "wubi/standard_code.h"
#include "wubi/wubi_table.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QSaveFile>

#include <span>

namespace tovalune::bench {

namespace {

// The same bytes in and out with no parsing: what any tool pays to load and save.
void floor_io(benchmark::State& state)
{
    const qsizetype lines = state.range(0);
    const QString in = phraseFilePath(lines);
    const QString out = workPath(QStringLiteral("floor_out.txt"));
    for (auto _ : state) {
        QFile file(in);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open");
        const QByteArray bytes = file.readAll();
        file.close();
        QSaveFile save(out);
        if (!save.open(QIODevice::WriteOnly) || save.write(bytes) != bytes.size() || !save.commit())
            state.SkipWithError("cannot write");
    }
    countEntries(state, lines);
}

void reading(benchmark::State& state)
{
    const qsizetype lines = state.range(0);
    const QString path = phraseFilePath(lines);
    for (auto _ : state) {
        PhraseLines parsed = readPhraseFile(path);
        benchmark::DoNotOptimize(parsed.size());
    }
    countEntries(state, lines);
}

// Runs `work` on a fresh copy of the parsed table in every iteration; making and
// releasing the copy is not timed.
template <typename Work> void onFreshCopies(benchmark::State& state, Work work)
{
    const qsizetype lines = state.range(0);
    const PhraseLines& source = parsedLines(lines);
    for (auto _ : state) {
        state.PauseTiming();
        PhraseLines copy = source;
        state.ResumeTiming();
        work(copy);
        benchmark::DoNotOptimize(copy.size());
        state.PauseTiming();
        copy = {};
        state.ResumeTiming();
    }
    countEntries(state, lines);
}

// What a save does to the lines before writing them.
void save_cleanup(benchmark::State& state)
{
    onFreshCopies(state,
                  [](PhraseLines& lines) { cleanUpForSave(lines, CleanupMode::OnePerCode); });
}

void writing(benchmark::State& state)
{
    const qsizetype lines = state.range(0);
    const PhraseLines& cleaned = cleanedLines(lines);
    const QStringList header = fixedHeaderLines();
    const QString out = workPath(QStringLiteral("writing_out.txt"));
    for (auto _ : state)
        writePhraseFile(out, header, cleaned);
    countEntries(state, lines);
}

// The write floor: the table's bytes, already in memory, written and committed by
// QSaveFile (which syncs the file before its rename), nothing else.
void floor_write(benchmark::State& state)
{
    const qsizetype lines = state.range(0);
    const QByteArray bytes = phraseFileBytes(lines);
    const QString out = workPath(QStringLiteral("floor_write_out.txt"));
    for (auto _ : state) {
        QSaveFile save(out);
        if (!save.open(QIODevice::WriteOnly) || save.write(bytes) != bytes.size() || !save.commit())
            state.SkipWithError("cannot write");
    }
    countEntries(state, lines);
}

// What one save pays to put its bytes on disk once they are rendered: the copy of the file
// it replaces, the atomic write and the fingerprint of what was written. The file exists
// and its copies' folder is full, so each save also drops the oldest copy, as it does for
// anyone who has saved more than backup_count times; the bytes alternate between the
// table and the table with one more line, as confirms that add and remove an entry do.
void save_write(benchmark::State& state)
{
    const qsizetype lines = state.range(0);
    const QByteArray table = phraseFileBytes(lines);
    const QByteArray longer = table + QByteArrayLiteral("\xe5\xa2\x9e\xe5\x8a\xa0\tzjlk\t1\r\n");
    const QString out = workPath(QStringLiteral("save_write_%1.txt").arg(lines));
    const BackupStore store(workPath(QStringLiteral("save_write_backups")), 3);
    bool odd = false;
    const auto save = [&] {
        const QByteArray& bytes = odd ? longer : table;
        odd = !odd;
        const QByteArrayView whole(bytes);
        store.replaceWithBackup(out, std::span(&whole, 1));
        FileFingerprint fingerprint = FileFingerprint::stat(out);
        fingerprint.setContent(bytes);
        return fingerprint;
    };
    for (int i = 0; i < 5; ++i)
        save();
    for (auto _ : state)
        benchmark::DoNotOptimize(save().exists());
    countEntries(state, lines);
}

void counts(benchmark::State& state)
{
    const qsizetype lines = state.range(0);
    const PhraseLines& parsed = parsedLines(lines);
    for (auto _ : state) {
        const PhraseCounts result = countPhrases(parsed);
        benchmark::DoNotOptimize(result.distinct);
    }
    countEntries(state, lines);
}

// Organize's own work: grouping and ordering, then the save clean-up it ends with.
void organize(benchmark::State& state)
{
    onFreshCopies(state, [](PhraseLines& lines) {
        groupByText(lines);
        cleanUpForSave(lines, CleanupMode::OnePerCode);
    });
}

void format_text_typical(benchmark::State& state)
{
    const std::vector<QString> texts = generateTypedTexts(1000, kSeed);
    for (auto _ : state) {
        for (const QString& text : texts)
            benchmark::DoNotOptimize(format_text(text, 3));
    }
    countEntries(state, static_cast<qsizetype>(texts.size()));
}

// A long pasted text; per entry here means per code point.
void format_text_long(benchmark::State& state)
{
    const QString text = generateLongText(state.range(0), kSeed);
    for (auto _ : state)
        benchmark::DoNotOptimize(format_text(text, 2));
    countEntries(state, state.range(0));
}

void load_wubi_dict(benchmark::State& state)
{
    const QString path = wubiTablePath();
    qsizetype characters = 0;
    for (auto _ : state) {
        WubiTable table = readWubiTable(path);
        characters = table.size();
        // The program keeps its table for the whole run: freeing it is not part of loading.
        state.PauseTiming();
        table = {};
        state.ResumeTiming();
    }
    state.counters["characters"] = double(characters);
}

// The words of every code of the Wubi table, read once at start-up for the code preview.
void load_code_words(benchmark::State& state)
{
    const QString path = wubiTablePath();
    qsizetype entries = 0;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open");
        const WubiCodeWords words = WubiCodeWords::parse(file.readAll());
        entries = words.size();
    }
    state.counters["entries"] = double(entries);
}

// The code preview's look-up array, built once after each change of the table.
void code_lookup_prepare(benchmark::State& state)
{
    const PhraseLines& table = parsedLines(state.range(0));
    for (auto _ : state) {
        CodeLookup lookup;
        lookup.prepare(table);
        benchmark::DoNotOptimize(lookup.linesWithCode(table, "wtwu"));
    }
    countEntries(state, state.range(0));
}

// The whole check of the table as read, with the Wubi table's first words and the stock
// Wubi-86 schema's limits (a reverse-lookup key, no longest code), as 编辑 → 检查短语表…
// runs it on its worker thread. phrase_check_most_flagged gives the schema a longest code
// of 4, which 93 % of the generated codes exceed: nearly a problem per line, the cost of
// a table that is wrong throughout.
void checkTable(benchmark::State& state, std::optional<int> maxCodeLength)
{
    const PhraseLines& table = parsedLines(state.range(0));
    QFile file(wubiTablePath());
    if (!file.open(QIODevice::ReadOnly))
        state.SkipWithError("cannot open");
    const WubiCodeWords words = WubiCodeWords::parse(file.readAll());
    CheckOptions options;
    options.reverseLookupKey = "z";
    options.maxCodeLength = maxCodeLength;
    options.wubiFirstWord = [&words](std::string_view code) { return words.firstWordFor(code); };
    std::size_t problems = 0;
    for (auto _ : state) {
        const PhraseProblems found = checkPhraseLines(table, options);
        problems = found.size();
    }
    state.counters["problems"] = double(problems);
    countEntries(state, state.range(0));
}

void phrase_check(benchmark::State& state)
{
    checkTable(state, std::nullopt);
}

void phrase_check_most_flagged(benchmark::State& state)
{
    checkTable(state, 4);
}

} // namespace

#define TOVALUNE_PER_TABLE_SIZE(name)                                                              \
    BENCHMARK(name)                                                                                \
        ->Arg(1'000)                                                                               \
        ->Arg(10'000)                                                                              \
        ->Arg(100'000)                                                                             \
        ->Arg(1'000'000)                                                                           \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseRealTime()

TOVALUNE_PER_TABLE_SIZE(floor_io);
TOVALUNE_PER_TABLE_SIZE(reading);
TOVALUNE_PER_TABLE_SIZE(save_cleanup);
TOVALUNE_PER_TABLE_SIZE(writing);
TOVALUNE_PER_TABLE_SIZE(floor_write);
TOVALUNE_PER_TABLE_SIZE(save_write);
TOVALUNE_PER_TABLE_SIZE(counts);
TOVALUNE_PER_TABLE_SIZE(organize);
BENCHMARK(format_text_typical)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(format_text_long)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(load_wubi_dict)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(load_code_words)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(code_lookup_prepare)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(phrase_check)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(phrase_check_most_flagged)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// The review of a source of 100,000 lines in another input method's custom-phrase format
// (entries of a generated table with its own seed) against a table of `lines` entries:
// decoding, the format guess, reading, the index of the table and the status of every
// row, in the steps the dialog takes.
void merge_review(benchmark::State& state)
{
    const qsizetype lines = state.range(0);
    const PhraseLines& table = cleanedLines(lines);
    const QByteArray source = renderCustomPhrases(readSourceTable(kMergeSourceLines));
    const WubiTable wubi = readWubiTable(wubiTablePath());
    ReviewRules rules;
    rules.codeFor = [&](QStringView text, QString&) { return standardWordCode(text, wubi).code; };
    rules.formatLines = [](QStringView text) { return format_text(text, 1); };
    qsizetype rows = 0;
    for (auto _ : state) {
        const QString text = text::decodeText(source, text::detectEncoding(source));
        MergeReview review(table, rules);
        review.start(text, guessSourceFormat(text).value_or(SourceFormat::WordList));
        while (!review.step(2000)) {
        }
        rows = static_cast<qsizetype>(review.rows().size());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["source_rows"] = static_cast<double>(rows);
    countEntries(state, rows);
}

// Reading the sources of 合并导入 that are read whole before the review: Microsoft's
// user-defined phrase file written from the 100,000-line source table (all but what a
// code's nine candidates leave out), and the same table as a text-replacement list.
void microsoft_phrases_read(benchmark::State& state)
{
    const QByteArray bytes = renderMicrosoftPhrases(readSourceTable(kMergeSourceLines), 0).bytes;
    qsizetype entries = 0;
    for (auto _ : state) {
        const MicrosoftPhraseRead read = readMicrosoftPhrases(bytes);
        entries = read.entries.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["file_mb"] = static_cast<double>(bytes.size()) / (1024 * 1024);
    countEntries(state, entries);
}

void text_replacements_read(benchmark::State& state)
{
    const QString text =
        QString::fromUtf8(renderTextReplacements(readSourceTable(kMergeSourceLines)).bytes);
    qsizetype entries = 0;
    for (auto _ : state) {
        entries = readSource(text, SourceFormat::TextReplacements).size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["file_mb"] = static_cast<double>(text.toUtf8().size()) / (1024 * 1024);
    countEntries(state, entries);
}

} // namespace

BENCHMARK(microsoft_phrases_read)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(text_replacements_read)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(merge_review)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace tovalune::bench
