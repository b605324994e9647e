/*
 * Checks the phrase table's line store and the clean-ups that run over it. The clean-ups edit a
 * PhraseLines in place and return the old positions of the lines they kept, in their new order;
 * positionAfterRebuild turns such a list into the new place of a row. The store itself is tested
 * by long runs of edits, checked against a plain list of strings, because its lines share one
 * buffer that is compacted and shared between copies.
 */
#include "phrases/table_cleanup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace tovalune;
using namespace std::literals;
using Lines = std::vector<std::string>;
using Positions = std::vector<qsizetype>;

// Blank includes lines of wide spaces and Unicode separators, as the third line shows. A comment
// and a line without any tab are not blank and stay, even though removeDuplicates would drop them.
TEST(SaveCleanup, RemoveEmptyLinesKeepsEveryNonBlankLine)
{
    PhraseLines lines{"a\tx\t1\n", "\n", " \xe3\x80\x80\xe2\x80\xa9\n", "# c\n", "b\n"};
    EXPECT_EQ(removeEmptyLines(lines), (Positions{0, 3, 4}));
    EXPECT_EQ(lines.toStdStrings(), (Lines{"a\tx\t1\n", "# c\n", "b\n"}));
}

// In the first case A and C share code x. C is the later line and wins, but stands where A stood,
// so the result is C, B, D and the positions are 3, 1, 4. The blank line and the comment have no
// fields to keep and go as well.
TEST(SaveCleanup, LastLinePerCodeStandsInTheFirstOnesPlace)
{
    const struct {
        const char* name;
        PhraseLines input;
        Lines expected;
        // Positions in the input, listed in the order of the result; they need not ascend, so they
        // can't be treated as a mere filter.
        Positions kept;
    } cases[] = {
        {"A, B, blank, C, D, comment",
         {"A\tx\t1\n", "B\ty\t1\n", "\n", "C\tx\t1\n", "D\tz\t1\n", "# no comment\n"},
         {"C\tx\t1\n", "B\ty\t1\n", "D\tz\t1\n"},
         {3, 1, 4}},
        {"same text, different codes both stay",
         {"A\tx\t1\n", "A\ty\t1\n"},
         {"A\tx\t1\n", "A\ty\t1\n"},
         {0, 1}},
        {"codes compare exactly",
         {"A\tab\t1\n", "B\tAB\t1\n", "C\ta b\t1\n"},
         {"A\tab\t1\n", "B\tAB\t1\n", "C\ta b\t1\n"},
         {0, 1, 2}},
        {"empty codes are one code", {"A\t\t1\n", "B\t\t2\n"}, {"B\t\t2\n"}, {1}},
        // Codes of up to seven bytes are matched by a hash of their own, longer ones by
        // their bytes: lengths around that limit, a shared start and a NUL byte.
        {"codes around seven bytes compare exactly",
         {"A\tabcdefg\t1\n", "B\tabcdefgh\t1\n", "C\tabcdefgi\t1\n", "D\tabcdef\t1\n",
          "E\tabcdefgh\t1\n", "F\tabcdefg\t1\n", "G\ta\t1\n", "H\ta\0\t1\n"sv, "I\ta\t1\n"},
         {"F\tabcdefg\t1\n", "E\tabcdefgh\t1\n", "C\tabcdefgi\t1\n", "D\tabcdef\t1\n", "I\ta\t1\n",
          "H\ta\0\t1\n"s},
         {5, 4, 2, 3, 8, 7}},
        {"malformed lines go",
         {"two\tfields\n", "four\ta\tb\tc\n", "\tx\t1\n", "ok\tq\t1"},
         {"ok\tq\t1"},
         {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhraseLines lines = c.input;
        // Clean-up runs both ways, with the blank lines removed first and with removeDuplicates
        // alone, and the lines must come out the same.
        removeEmptyLines(lines);
        PhraseLines direct = c.input;
        // Positions are compared only for the direct run. After removeEmptyLines they would count
        // from the shortened table: 2, 1, 3 instead of 3, 1, 4 in the first case.
        EXPECT_EQ(removeDuplicates(direct), c.kept);
        removeDuplicates(lines);
        EXPECT_EQ(lines.toStdStrings(), c.expected);
        EXPECT_EQ(direct.toStdStrings(), c.expected);
    }
}

// Blank lines and comments are counted too. The two blank lines share an empty first field once
// trimmed and make one distinct text, beside the comment and A.
TEST(PhraseCounts, EveryLineTakesPartByItsFirstField)
{
    // Two blank lines, a comment and one entry: total 4, distinct 3.
    EXPECT_EQ(countPhrases({"\n", " \n", "# comment\n", "A\tx\t1\n"}).distinct, 3);
    EXPECT_EQ(countPhrases({"\n", " \n", "# comment\n", "A\tx\t1\n"}).total, 4);
    // Indentation does not make a text distinct.
    EXPECT_EQ(countPhrases({"A\tx\t1\n", "\xe3\x80\x80\xe3\x80\x80"
                                         "A\ty\t1\n"})
                  .distinct,
              1);
    // An empty table has no empty text to count.
    EXPECT_EQ(countPhrases({}).distinct, 0);
}

// Each line is 41 bytes, and each round rewrites all 3000, some 123,000 bytes a round, so dropped
// bytes soon outweigh live ones.
TEST(PhraseLinesStore, EditsSurviveCompaction)
{
    PhraseLines lines;
    for (int i = 0; i < 3000; ++i)
        lines.append(std::string(40, static_cast<char>('a' + i % 26)) + '\n');
    // Enough replacements to trigger compaction of the dropped bytes.
    for (int round = 0; round < 5; ++round) {
        // Only the first character changes. The rest is read back from the store and copied into a
        // string before the replacement, so damage done by a compaction would carry into later
        // rounds and show at the end.
        for (qsizetype i = 0; i < lines.size(); ++i)
            lines.replace(i, std::to_string(round) + std::string(lines[i].substr(1)));
    }
    lines.removeAt(0);
    EXPECT_EQ(lines.size(), 2999);
    EXPECT_EQ(lines[0], "4" + std::string(39, 'b') + '\n');
    EXPECT_EQ(lines[2998], "4" + std::string(39, static_cast<char>('a' + 2999 % 26)) + '\n');
}

TEST(PhraseLinesStore, EveryEditMatchesAListOfStrings)
{
    // Lines of every size (empty, one byte, long), edits anywhere, lines taken from the
    // table itself, and copies that share the bytes until one side changes.
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // n must be at least 1, as n - 1 would wrap round at 0. Callers pass the size of a list
        // known not to be empty, or a remaining length plus one.
        const auto below = [&random](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
        };
        const auto line = [&]() {
            // A quarter of the lines run up to 299 letters and the rest up to 5; one in five has
            // no newline, so a wholly empty line can occur.
            const std::size_t size = below(4) == 0 ? below(300) : below(6);
            return std::string(size, static_cast<char>('a' + below(26))) +
                   (below(5) == 0 ? "" : "\n");
        };
        PhraseLines lines;
        Lines model;
        for (int step = 0; step < 200; ++step) {
            // An empty table can only be appended to, since the other edits need a row.
            const std::size_t kind = model.empty() ? 0 : below(7);
            const std::size_t row = model.empty() ? 0 : below(model.size());
            if (kind == 0) {
                const std::string added = line();
                lines.append(added);
                model.push_back(added);
            } else if (kind == 1) {
                const std::string changed = line();
                lines.replace(static_cast<qsizetype>(row), changed);
                model[row] = changed;
            } else if (kind == 2) {
                lines.removeAt(static_cast<qsizetype>(row));
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(row));
            } else if (kind == 3) {
                // Another line of the table put in this one's place, read from the buffer.
                const std::size_t other = below(model.size());
                // The argument points into the buffer being changed, so replace must not lose
                // those bytes if it moves or grows the buffer. The row and the other line may also
                // be the same.
                lines.replace(static_cast<qsizetype>(row), lines[static_cast<qsizetype>(other)]);
                model[row] = model[other];
            } else if (kind == 4) {
                // A stretch of the table put back elsewhere, larger or smaller.
                const std::size_t count = below(model.size() - row + 1);
                // Both lengths may be 0 and the two stretches may overlap, so this covers pure
                // insertion, pure deletion and a replacement that does nothing.
                const std::size_t from = below(model.size());
                const std::size_t taken = below(model.size() - from + 1);
                const PhraseLines part =
                    lines.slice(static_cast<qsizetype>(from), static_cast<qsizetype>(taken));
                // Copied before the erase below, which shifts the lines the stretch was taken
                // from.
                const Lines modelPart(model.begin() + static_cast<std::ptrdiff_t>(from),
                                      model.begin() + static_cast<std::ptrdiff_t>(from + taken));
                lines.replaceRange(static_cast<qsizetype>(row), static_cast<qsizetype>(count),
                                   part);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(row),
                            model.begin() + static_cast<std::ptrdiff_t>(row + count));
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(row), modelPart.begin(),
                             modelPart.end());
            } else if (kind == 5) {
                // Kept in order (as the clean-ups keep) or reordered (as Organize does).
                Positions kept;
                for (std::size_t i = 0; i < model.size(); ++i) {
                    if (below(4) != 0)
                        kept.push_back(static_cast<qsizetype>(i));
                }
                if (below(2) == 0)
                    std::shuffle(kept.begin(), kept.end(), random);
                // Nothing may be kept at all, in which case the table is empty and the next step
                // has to append.
                lines.keepOnly(kept);
                Lines keptModel;
                for (qsizetype position : kept)
                    keptModel.push_back(model[static_cast<std::size_t>(position)]);
                model = keptModel;
            } else {
                // A copy changed on one side leaves the other as it was.
                PhraseLines copy = lines;
                copy.replace(static_cast<qsizetype>(row), "copy only\n");
                // Compared before the assignment below, since after it a write that leaked from
                // the copy into the original could no longer be seen.
                ASSERT_EQ(lines.toStdStrings(), model);
                lines = copy;
                model[row] = "copy only\n";
            }
            ASSERT_EQ(lines.size(), static_cast<qsizetype>(model.size())) << "step " << step;
            // The whole content is compared after every step and the test stops at the first
            // difference, so the step reported is the edit that broke it.
            ASSERT_EQ(lines.toStdStrings(), model) << "step " << step;
        }
    }
}

TEST(PhraseLinesStore, PositionAfterRebuildFollowsOrDrops)
{
    const Positions kept{3, 1, 4};
    EXPECT_EQ(positionAfterRebuild(4, kept), 2);
    EXPECT_EQ(positionAfterRebuild(1, kept), 1);
    EXPECT_EQ(positionAfterRebuild(0, kept), -1);
}
