// The field split, the save clean-up and Organize's grouping against plain versions of
// the same rules, on random tables full of the cases where a faster way could differ:
// whitespace code points and stray bytes at either end, NUL bytes, codes around eight
// bytes, texts sharing their first eight bytes, comments, missing line ends, and tables
// large enough that the clean-up splits its keys into several parts.

#include "base/unicode_text.h"
#include "phrases/organize.h"
#include "phrases/phrase_line.h"
#include "phrases/table_cleanup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>

using namespace tovalune;
using namespace std::literals;
using Lines = std::vector<std::string>;
using Positions = std::vector<qsizetype>;

namespace {

// Picks one of `choices`; mt19937_64's sequence is the same everywhere.
template <std::size_t N>
std::string_view pick(std::mt19937_64& random, const std::array<std::string_view, N>& choices)
{
    // Plain modulo is used because the results of std::uniform_int_distribution are left to each
    // standard library. This way a seed builds the same table on every platform.
    return choices[random() % N];
}

// Each pick and each random() call moves the shared engine on, so an added, removed or reordered
// draw changes the rest of every table built from the same seed.
std::string randomLine(std::mt19937_64& random)
{
    // The empty string stands three times, so 3 draws in 14 add nothing at that end. The sv suffix
    // takes the length from the literal, not from a search for a NUL.
    static constexpr std::array<std::string_view, 14> kEnds{
        ""sv,
        ""sv,
        ""sv,
        " "sv,
        "\t"sv,
        "\xe3\x80\x80"sv,
        "\xc2\xa0"sv,
        "\xc2\x85"sv,
        "\xe2\x80\xa9"sv,
        "\x85"sv,
        "\xa0"sv,
        "\xc0\xa0"sv, // stray bytes that read as whitespace
        "\xe0\x80\xa0"sv,
        "\xf0\x80\x80\xa0"sv};
    // Up to four pieces are joined, so "abcdefgh" followed by "a" or "b" gives texts that differ
    // only after their eighth byte, and a leading "#" makes a line look like a comment.
    static constexpr std::array<std::string_view, 16> kTextPieces{"a"sv,
                                                                  "b"sv,
                                                                  "ab"sv,
                                                                  "\xe4\xb8\xad"sv, // 中
                                                                  "\xe6\x96\x87"sv,
                                                                  "\xef\xbc\x81"sv,
                                                                  "\xf0\xa0\x80\x80"sv,
                                                                  "abcdefgh"sv,
                                                                  "abcdefg"sv,
                                                                  "\0"sv,
                                                                  "#"sv,
                                                                  " "sv,
                                                                  "\xe3\x80\x80"sv,
                                                                  "\xe2\x80\xa9"sv,
                                                                  "\xe1\x9a\x80"sv,
                                                                  "\xc3\xa9"sv};
    // "a" and "a\0", like "abcdefg" and "abcdefg\0", differ only by a trailing NUL. A comparison
    // that fills short codes up to eight bytes with zeros and forgets the length would merge them.
    static constexpr std::array<std::string_view, 12> kCodes{
        ""sv,          "a"sv,          "ab"sv,  "abcdefg"sv,   "abcdefgh"sv, "abcdefgi"sv,
        "abcdefghi"sv, "abcdefghij"sv, "a\0"sv, "abcdefg\0"sv, "A"sv,        "a b"sv};
    static constexpr std::array<std::string_view, 4> kWeights{"1"sv, "3"sv, "99999"sv, ""sv};

    std::string line;
    // 17 of 20 draws reach the default branch; the other three give an empty line, a lone piece of
    // white space or stray bytes, and a comment.
    switch (random() % 20) {
    case 0:
        break; // an empty line without a line end
    case 1:
        line = pick(random, kEnds);
        break;
    case 2:
        line = "# "s + std::string(pick(random, kTextPieces));
        break;
    default: {
        line += pick(random, kEnds);
        const std::size_t pieces = 1 + random() % 4;
        for (std::size_t i = 0; i < pieces; ++i)
            line += pick(random, kTextPieces);
        // A draw of 1 leaves the text alone, 2 adds a code, 3 to 7 add a weight too, and 8 adds a
        // fourth field. An empty weight at the end leaves two fields once the TAB before it is
        // trimmed.
        const std::size_t fields = 1 + random() % 8; // mostly three
        if (fields >= 2)
            line.append("\t").append(pick(random, kCodes));
        if (fields >= 3)
            line.append("\t").append(pick(random, kWeights));
        if (fields == 8)
            line.append("\tx");
        line += pick(random, kEnds);
    }
    }
    // About one line in ten lacks its LF, at whatever place in the table, not just at the end.
    if (random() % 10 != 0)
        line += '\n';
    return line;
}

Lines randomTable(std::uint64_t seed, std::size_t size)
{
    std::mt19937_64 random(seed);
    Lines lines;
    for (std::size_t i = 0; i < size; ++i)
        lines.push_back(randomLine(random));
    return lines;
}

// One append for each string keeps the indexes equal on both sides, so positions from the two
// clean-ups can be compared directly.
PhraseLines toPhraseLines(const Lines& lines)
{
    PhraseLines result;
    for (const std::string& line : lines)
        result.append(line);
    return result;
}

// The rules as plainly as they can be written.
std::optional<PhraseFields> plainWellFormedFields(std::string_view line)
{
    // Trimming has to come before the split: "\ta\tb\tc" then has three fields, while "a\tb\t" has
    // two and is not well formed.
    const std::vector<std::string_view> fields = text::splitAtTab(text::trimmed(line));
    if (fields.size() != 3)
        return std::nullopt;
    return PhraseFields{fields[0], fields[1], fields[2]};
}

std::optional<PhraseFields> plainKeptFields(std::string_view line, CleanupMode mode)
{
    if (auto fields = plainWellFormedFields(line))
        return fields;
    const std::string_view trimmed = text::trimmed(line);
    const std::vector<std::string_view> fields = text::splitAtTab(trimmed);
    // A line of two fields, such as "a\tb", is an entry only under KeepAllEntries and only without
    // a leading "#". Three fields were accepted above in both modes, even after a "#".
    if (mode == CleanupMode::OnePerCode || fields.size() != 2 || trimmed.starts_with('#'))
        return std::nullopt;
    return PhraseFields{fields[0], fields[1], {}};
}

bool plainComment(std::string_view line)
{
    // A "#" alone does not decide: "#a\tb\t1" has three fields and is therefore an entry, not a
    // comment.
    return text::trimmed(line).starts_with('#') && !plainWellFormedFields(line);
}

// Positions are indexes into the input table, in output order. Comparing them as well as the lines
// tells apart two input lines with the same bytes.
struct Result {
    Lines lines;
    Positions positions;
    bool operator==(const Result&) const = default;
};

Result plainCleanUp(const Lines& lines, CleanupMode mode)
{
    std::map<std::string, std::size_t> slotOfKey;
    Positions kept;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Comments never enter the map, so equal comments all stay. Under OnePerCode they fall
        // through and are dropped below for having no kept fields.
        if (mode == CleanupMode::KeepAllEntries && plainComment(lines[i])) {
            kept.push_back(static_cast<qsizetype>(i));
            continue;
        }
        const auto fields = plainKeptFields(lines[i], mode);
        if (!fields)
            continue;
        std::string key(fields->code);
        // Neither field can contain a TAB after the split, so the joined key is unambiguous: "a"
        // with "bc" cannot equal "ab" with "c".
        if (mode == CleanupMode::KeepAllEntries)
            key = std::string(fields->text) + '\t' + key;
        // emplace leaves an existing key alone and returns its entry. kept.size() is read before
        // the push, so it is the index the new line is about to get.
        const auto [slot, inserted] = slotOfKey.emplace(key, kept.size());
        if (inserted)
            kept.push_back(static_cast<qsizetype>(i));
        else
            kept[slot->second] = static_cast<qsizetype>(i);
    }
    Result result{{}, kept};
    for (qsizetype position : kept)
        result.lines.push_back(lines[static_cast<std::size_t>(position)]);
    return result;
}

// Comments first, then the kept lines by text, a comparison sort that keeps the order of
// equal texts.
Result plainGrouping(Lines lines, CleanupMode mode)
{
    Positions comments;
    std::vector<std::pair<std::string, qsizetype>> entries;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool comment = mode == CleanupMode::KeepAllEntries && plainComment(lines[i]);
        const auto fields = plainKeptFields(lines[i], mode);
        if (comment)
            comments.push_back(static_cast<qsizetype>(i));
        else if (fields)
            entries.emplace_back(std::string(fields->text), static_cast<qsizetype>(i));
        // A line without LF may move away from the end of the table, where it would run into the
        // next one. The lines parameter is a copy, so the caller's input stays as it was.
        if ((comment || fields) && !lines[i].ends_with('\n'))
            lines[i] += '\n';
    }
    // std::string compares bytes as unsigned values, which for valid UTF-8 is code point order.
    // Stability matters for the clean-up afterwards, where the later of two duplicates wins.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Result result{{}, comments};
    for (const auto& entry : entries)
        result.positions.push_back(entry.second);
    for (qsizetype position : result.positions)
        result.lines.push_back(lines[static_cast<std::size_t>(position)]);
    return result;
}

// Seed and size determine a table completely, so the trace text from describe is enough to build a
// failing one again.
struct TableCase {
    std::uint64_t seed;
    std::size_t size;
};
// The largest holds more keys than one part of the clean-up's look-up takes.
constexpr std::array<TableCase, 6> kTables{
    {{1, 0}, {2, 1}, {3, 9}, {4, 300}, {5, 3000}, {6, 30000}}};
constexpr std::array<CleanupMode, 2> kModes{CleanupMode::OnePerCode, CleanupMode::KeepAllEntries};

std::string describe(const TableCase& table, CleanupMode mode)
{
    return "seed " + std::to_string(table.seed) + ", " + std::to_string(table.size) + " lines, " +
           (mode == CleanupMode::OnePerCode ? "one per code" : "keep all");
}

} // namespace

TEST(CleanupAgainstPlainRules, FieldsOfEveryLine)
{
    for (const Lines& lines : {randomTable(7, 20000), Lines{"", "\n", "\t", "#\t", "a\tb\tc"}}) {
        for (const std::string& line : lines) {
            SCOPED_TRACE(::testing::PrintToString(line));
            const auto plain = plainWellFormedFields(line);
            const auto fields = wellFormedFields(line);
            // This must be an ASSERT: the comparisons below dereference both optionals after
            // testing only one of them.
            ASSERT_EQ(fields.has_value(), plain.has_value());
            if (fields) {
                EXPECT_EQ(fields->text, plain->text);
                EXPECT_EQ(fields->code, plain->code);
                EXPECT_EQ(fields->weight, plain->weight);
            }
            const auto kept = keptFields(line, CleanupMode::KeepAllEntries);
            const auto plainKept = plainKeptFields(line, CleanupMode::KeepAllEntries);
            ASSERT_EQ(kept.has_value(), plainKept.has_value());
            // Weights are left out here; those of three-field lines have already been compared
            // above.
            if (kept) {
                EXPECT_EQ(kept->text, plainKept->text);
                EXPECT_EQ(kept->code, plainKept->code);
            }
            EXPECT_EQ(isCommentLine(line), plainComment(line));
        }
    }
}

TEST(CleanupAgainstPlainRules, SaveCleanupKeepsTheSameLinesInTheSamePlaces)
{
    for (const TableCase& table : kTables) {
        const Lines input = randomTable(table.seed, table.size);
        for (const CleanupMode mode : kModes) {
            SCOPED_TRACE(describe(table, mode));
            PhraseLines lines = toPhraseLines(input);
            const Positions positions = cleanUpForSave(lines, mode);
            // The extra parentheses are needed because the preprocessor does not treat braces as
            // grouping and would split the macro argument at the comma.
            EXPECT_EQ((Result{lines.toStdStrings(), positions}), plainCleanUp(input, mode));
        }
        // The two steps the clean-up does in one.
        SCOPED_TRACE(describe(table, CleanupMode::OnePerCode));
        PhraseLines stepwise = toPhraseLines(input);
        const Positions nonBlank = removeEmptyLines(stepwise);
        Positions kept = removeDuplicates(stepwise);
        for (qsizetype& position : kept)
            position = nonBlank[static_cast<std::size_t>(position)];
        EXPECT_EQ((Result{stepwise.toStdStrings(), kept}),
                  plainCleanUp(input, CleanupMode::OnePerCode));
    }
}

TEST(CleanupAgainstPlainRules, GroupingThenCleanupAsOrganizeDoes)
{
    for (const TableCase& table : kTables) {
        const Lines input = randomTable(table.seed, table.size);
        for (const CleanupMode mode : kModes) {
            SCOPED_TRACE(describe(table, mode));
            PhraseLines lines = toPhraseLines(input);
            const Positions positions = groupByText(lines, mode);
            const Result grouped = plainGrouping(input, mode);
            // A mismatch stops the test here, since the clean-up below starts from the grouped
            // table and would only repeat the difference.
            ASSERT_EQ((Result{lines.toStdStrings(), positions}), grouped);
            // Grouping can change which line wins. If text "b" stands before "a" under one code,
            // sorting puts "b" last, so OnePerCode keeps "b" although "a" was later in the input.
            cleanUpForSave(lines, mode);
            EXPECT_EQ(lines.toStdStrings(), plainCleanUp(grouped.lines, mode).lines);
        }
    }
}
