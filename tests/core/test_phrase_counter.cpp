// The counts and the preview's code array, following single-line changes, against the
// whole table counted or looked up again, on random tables whose few texts keep repeating.

#include "phrases/code_preview.h"
#include "phrases/key_index.h"
#include "phrases/phrase_counter.h"
#include "phrases/table_cleanup.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

using namespace tovalune;

namespace {

// Seeded source of lines and tables, so a failing seed can be replayed. All draws advance the one
// generator: adding or reordering a draw changes everything that follows it for that seed.
class RandomEdits {
public:
    explicit RandomEdits(std::uint32_t seed)
        : m_random(seed)
    {
    }

    // Both bounds of the distribution are inclusive, hence n - 1: below(6) gives 0 to 5. n must be
    // at least 1, since a range from 0 to -1 is undefined.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    std::string line()
    {
        // Few texts and codes: most lines share their first field or code with another.
        static const char* const texts[] = {"A", "B", "中文", "词 12", "\xe3\x80\x80缩进", "#注"};
        // The two eight-letter codes differ only in their last letter, so a lookup that compared a
        // shorter prefix would mix them up.
        static const char* const codes[] = {"a", "b", "ab", "abcdefgh", "abcdefgi", ""};
        const std::string text = texts[below(6)];
        const std::string code = codes[below(6)];
        // Four draws in ten give a plain three-field line. The others cover what a count or lookup
        // may treat differently: blank and space-only lines, comments, an empty text, spaces
        // around the fields, a missing weight.
        switch (below(10)) {
        case 0:
            return "\n";
        case 1:
            return " \xe3\x80\x80\n";
        case 2:
            return "# comment " + std::to_string(below(3)) + "\n";
        case 3:
            return "\t" + code + "\t1\n";
        case 4:
            return " " + text + " \t" + code + "\t2  \n";
        case 5:
            return text + "\t" + code + "\n";
        default:
            return text + "\t" + code + "\t" + std::to_string(below(4)) + "\n";
        }
    }

    PhraseLines table(int size)
    {
        PhraseLines lines;
        for (int i = 0; i < size; ++i)
            lines.append(line());
        return lines;
    }

private:
    std::mt19937 m_random;
};

// One random single-line change of `lines`, told to `follow(kind, row, count)` after it.
template <typename Follow>
void changeOneLine(RandomEdits& random, PhraseLines& lines, Follow follow)
{
    // An empty table can only grow: it has no row to change, and below(0) is not allowed.
    // Otherwise 0 replaces, 1 appends, and both 2 and 3 remove. An append adds two lines on
    // average, so removing twice as often keeps the table from growing steadily.
    const int kind = lines.isEmpty() ? 1 : random.below(4);
    if (kind == 0) {
        const auto row = static_cast<qsizetype>(random.below(static_cast<int>(lines.size())));
        lines.replace(row, random.line());
        follow(kind, row, 1);
    } else if (kind == 1) {
        // Appended, one line or a few announced together.
        const qsizetype count = 1 + random.below(3);
        // Taken before the appends, so it is the row of the first new line; read afterwards it
        // would point past the end.
        const qsizetype first = lines.size();
        for (qsizetype i = 0; i < count; ++i)
            lines.append(random.line());
        follow(kind, first, count);
    } else {
        const auto row = static_cast<qsizetype>(random.below(static_cast<int>(lines.size())));
        lines.removeAt(row);
        // The line is already gone from the table here, so the follower gets only its old row and
        // cannot read there what was removed.
        follow(kind, row, 1);
    }
}

TEST(PhraseCounter, FollowsSingleLineChangesExactly)
{
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        RandomEdits random(seed);
        PhraseLines lines = random.table(random.below(30));
        // Nothing is counted yet, so the first changes may be told to a counter that has never
        // seen the table.
        PhraseCounter counter;
        for (int step = 0; step < 150; ++step) {
            changeOneLine(random, lines, [&](int kind, qsizetype row, qsizetype count) {
                if (kind == 0)
                    counter.rowChanged(lines, row);
                else if (kind == 1)
                    counter.rowsInserted(lines, row, count);
                else
                    counter.rowRemoved(lines, row);
            });
            // Now and then the counts are shown between changes; they must be the full
            // count's whenever they are.
            if (random.below(3) == 0) {
                const PhraseCounts expected = countPhrases(lines);
                const PhraseCounts counts = counter.counts(lines);
                ASSERT_EQ(counts.total, expected.total) << "step " << step;
                ASSERT_EQ(counts.distinct, expected.distinct) << "step " << step;
            }
        }
    }
}

TEST(PhraseCounter, TextsWhoseShortHashesCollideStayApart)
{
    // The counter keeps 32 bits of each first field's hash: two texts that share them must
    // still count as two, through every kind of change and a count from scratch.
    std::unordered_map<std::uint32_t, std::string> seen;
    std::string first;
    std::string second;
    // The pair is searched for at run time, so the test keeps working if hashKey changes. With
    // well spread hashes the first match in 32 bits is expected after some 80 000 texts.
    for (int i = 0; second.empty(); ++i) {
        std::string text = "词" + std::to_string(i);
        // The cast keeps the low 32 bits. It has to shorten the hash as the counter does, or the
        // pair found here would not collide there.
        const auto tag = static_cast<std::uint32_t>(detail::hashKey(text));
        if (const auto found = seen.find(tag); found != seen.end()) {
            first = found->second;
            second = text;
        } else {
            seen.emplace(tag, std::move(text));
        }
    }
    const std::string texts[] = {first, second, "其他"};
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto below = [&random](int n) {
            return std::uniform_int_distribution<int>(0, n - 1)(random);
        };
        const auto line = [&] { return texts[below(3)] + "\t" + "abc"[below(3)] + "\t1\n"; };
        PhraseLines lines;
        for (int i = below(6); i > 0; --i)
            lines.append(line());
        PhraseCounter counter;
        // Counting first means the changes below are told to a counter that is up to date. The
        // count after each step then ties a wrong result to the change that caused it.
        ASSERT_EQ(counter.counts(lines).distinct, countPhrases(lines).distinct);
        for (int step = 0; step < 60; ++step) {
            const int kind = lines.isEmpty() ? 1 : below(3);
            // Row 0 only fills the variable for an empty table, where the kind is an append and
            // does not use it.
            const auto row = static_cast<qsizetype>(lines.isEmpty() ? 0 : below(int(lines.size())));
            if (kind == 0) {
                lines.replace(row, line());
                counter.rowChanged(lines, row);
            } else if (kind == 1) {
                lines.append(line());
                counter.rowsInserted(lines, lines.size() - 1, 1);
            } else {
                lines.removeAt(row);
                counter.rowRemoved(lines, row);
            }
            ASSERT_EQ(counter.counts(lines).distinct, countPhrases(lines).distinct)
                << "step " << step;
        }
    }
}

TEST(PhraseCounter, ChangesNotToldAreCountedAgain)
{
    PhraseLines lines{"甲\ta\t1\n", "乙\tb\t1\n", "甲\tc\t1\n"};
    PhraseCounter counter;
    EXPECT_EQ(counter.counts(lines).distinct, 2);
    // Rebuilt without a word to the counter (as a clean-up does before its reset).
    lines.replace(1, "甲\tb\t1\n");
    // The table has three lines before and after the replacement, so a counter that compared only
    // sizes would still answer 2.
    EXPECT_EQ(counter.counts(lines).distinct, 1);
    lines.append("丙\td\t1\n");
    // Told changes are followed again after the recount: 丙 at row 3 is a new text, so 1 becomes 2.
    counter.rowsInserted(lines, 3, 1);
    EXPECT_EQ(counter.counts(lines).distinct, 2);
}

TEST(CodeLookup, FollowsSingleLineChangesAsALookUpOfTheWholeTable)
{
    const std::string_view codes[] = {"a", "b", "ab", "abcdefgh", "abcdefgi"};
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        RandomEdits random(seed);
        PhraseLines lines = random.table(random.below(30));
        CodeLookup followed;
        // Prepared once from the starting table; from here on this lookup hears of the changes
        // only through the three calls below.
        followed.prepare(lines);
        for (int step = 0; step < 120; ++step) {
            changeOneLine(random, lines, [&](int kind, qsizetype row, qsizetype count) {
                if (kind == 0)
                    followed.rowChanged(lines, row);
                else if (kind == 1)
                    followed.rowsInserted(lines, row, count);
                else
                    followed.rowRemoved(lines, row);
            });
            // Both modes are asked of the same followed lookup after each change, so an answer
            // kept for one mode must not show up in the other.
            for (const CleanupMode mode : {CleanupMode::OnePerCode, CleanupMode::KeepAllEntries}) {
                for (const std::string_view code : codes) {
                    // Made anew for each question, so nothing carries over from an earlier step,
                    // mode or code.
                    CodeLookup fresh;
                    ASSERT_EQ(followed.linesWithCode(lines, code, mode),
                              fresh.linesWithCode(lines, code, mode))
                        << "step " << step << " code " << code;
                }
            }
        }
    }
}

} // namespace
