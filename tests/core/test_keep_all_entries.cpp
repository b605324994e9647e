// The keep-everything clean-up and what a clean-up reports as removed.

#include "phrases/entry_comparison.h"
#include "phrases/organize.h"
#include "phrases/table_cleanup.h"

#include <gtest/gtest.h>

using namespace tovalune;
using Lines = std::vector<std::string>;
using Positions = std::vector<qsizetype>;

// The clean-up rewrites the list it is given and returns positions, so each case checks both: the
// lines left over and where each of them came from. An unterminated last line such as "ok\tq" must
// come through without a newline being added.
TEST(KeepAllEntriesCleanup, KeepsEveryEntryRimeReads)
{
    const struct {
        const char* name;
        PhraseLines input;
        Lines expected;
        // For each output line, its zero-based position in the input. The numbers need not ascend:
        // when 地址 on dz occurs at 0 and again at 2, the later line takes the earlier one's place
        // ahead of x, which gives {2, 1}.
        Positions kept;
    } cases[] = {
        {"two-field lines stay as they are",
         {"邮箱\tyx\n", "电话\tdh\t2\n"},
         {"邮箱\tyx\n", "电话\tdh\t2\n"},
         {0, 1}},
        {"every text of a code stays, in order",
         {"你好\tnh\t5\n", "您好\tnh\n", "拟好\tnh\t3\n"},
         {"你好\tnh\t5\n", "您好\tnh\n", "拟好\tnh\t3\n"},
         {0, 1, 2}},
        {"same text and code: the last stands where the first stood",
         {"地址\tdz\n", "x\ty\t1\n", "地址\tdz\t5\n"},
         {"地址\tdz\t5\n", "x\ty\t1\n"},
         {2, 1}},
        {"indentation and a trailing TAB do not make another entry",
         {"a\tk\t1\n", "\u3000a\tk\t2\t\n"},
         {"\u3000a\tk\t2\t\n"},
         {1}},
        {"the same text under two codes is two entries",
         {"a\tk1\n", "a\tk2\n"},
         {"a\tk1\n", "a\tk2\n"},
         {0, 1}},
        {"comments stay where they stand; blank, one-field and four-field lines go",
         {"\n", "# 注释\n", "#@/db_type\ttabledb\n", "one\n", "four\ta\tb\tc\n", "\u3000\n",
          "ok\tq"},
         {"# 注释\n", "#@/db_type\ttabledb\n", "ok\tq"},
         {1, 2, 6}},
        {"a comment keeps its place among entries whose repeats merge",
         {"a\tk\t1\n", "# note\n", "a\tk\t2\n", "  # indented\n", "b\tj\t1\n"},
         {"a\tk\t2\n", "# note\n", "  # indented\n", "b\tj\t1\n"},
         {2, 1, 3, 4}},
        {"a well-formed comment line stays, as with one line per code",
         {"#x\ty\t1\n"},
         {"#x\ty\t1\n"},
         {0}},
        {"an empty code stays when weighted, as with one line per code",
         {"a\t\t1\n", "b\t\t1\n"},
         {"a\t\t1\n", "b\t\t1\n"},
         {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, since the call below changes it in place; the check of the text has to follow
        // that call.
        PhraseLines lines = c.input;
        EXPECT_EQ(cleanUpForSave(lines, CleanupMode::KeepAllEntries), c.kept);
        EXPECT_EQ(lines.toStdStrings(), c.expected);
    }
}

TEST(KeepAllEntriesCleanup, OnePerCodeStaysAsBefore)
{
    // Code x occurs at positions 0 and 3, and the later line wins. The line without a weight, the
    // blank line and the comment all go, which leaves positions 3 and 4.
    PhraseLines lines{"A\tx\t1\n", "B\ty\n", "\n", "C\tx\t1\n", "D\tz\t1\n", "# c\n"};
    EXPECT_EQ(cleanUpForSave(lines, CleanupMode::OnePerCode), (Positions{3, 4}));
    EXPECT_EQ(lines.toStdStrings(), (Lines{"C\tx\t1\n", "D\tz\t1\n"}));
}

TEST(KeepAllEntriesCleanup, OrganizeKeepsTwoFieldEntriesInTheirGroupAndCommentsFirst)
{
    PhraseLines lines{"b\tk\n", "a\tk\t1\n", "# c\tx", "b\tj\t2"};
    // The comment moves from position 2 to the front, and the two entries with text b end up next
    // to each other, the one without a weight still ahead of the one on j.
    EXPECT_EQ(groupByText(lines, CleanupMode::KeepAllEntries), (Positions{2, 1, 0, 3}));
    // Two input lines have no newline, and one of them moves to the front. Each line must end in a
    // newline after regrouping, or two entries would run together.
    EXPECT_EQ(lines.toStdStrings(), (Lines{"# c\tx\n", "a\tk\t1\n", "b\tk\n", "b\tj\t2\n"}));
    PhraseLines onePerCode{"b\tk\t1\n", "# c\n"};
    EXPECT_EQ(groupByText(onePerCode, CleanupMode::OnePerCode), (Positions{0}))
        << "one line per code keeps no comment";
}

TEST(RemovedEntries, CountsTheCandidatesRimeNoLongerFinds)
{
    const struct {
        const char* name;
        PhraseLines before;
        // The counts are, in order, entries merged away by a shared code, entries lost for lack of
        // a weight, and lines of other shapes. They count entries by text and code while the
        // positions below count lines, so a on k, written once without and once with a weight,
        // gives {1, 0, 0} but positions {0, 1}.
        RemovedEntries expected;
        // The lines behind them, for the list the user can open.
        Positions lines;
    } cases[] = {
        {"several texts on one code", {"a\tk\t1\n", "b\tk\t1\n", "c\tk\t1\n"}, {2, 0, 0}, {0, 1}},
        {"lines without weight", {"a\tk\n", "b\tj\n", "c\tl\t1\n"}, {0, 2, 0}, {0, 1}},
        {"a line without weight beside its weighted twin loses nothing",
         {"a\tk\n", "a\tk\t3\n"},
         {},
         {}},
        {"a four-field line", {"a\tk\t1\tx\n", "b\tj\t1\n"}, {0, 0, 1}, {0}},
        {"comments, blanks and empty codes are no entries",
         {"# a\tk\n", "\n", "x\t\t1\n", "y\t\t1\n", "one\n"},
         {},
         {}},
        {"a lost entry counts once, by its weighted line",
         {"a\tk\n", "a\tk\t1\n", "b\tk\t1\n"},
         {1, 0, 0},
         {0, 1}},
        {"nothing dropped", {"a\tk\t1\n", "b\tj\t1\n"}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The original stays untouched because the comparison needs both states, and the two
        // forecasts below work from the original alone.
        PhraseLines after = c.before;
        cleanUpForSave(after, CleanupMode::OnePerCode);
        EXPECT_EQ(removedEntries(c.before, after), c.expected);
        EXPECT_EQ(removedBySaveCleanup(c.before), c.expected) << "foreseen without saving";
        EXPECT_EQ(linesLostBySaveCleanup(c.before), c.lines);
        // Starts again from the original: the list cleaned above has already lost the entries that
        // this mode must keep.
        PhraseLines kept = c.before;
        cleanUpForSave(kept, CleanupMode::KeepAllEntries);
        // Keeping everything loses only lines of four fields or more.
        EXPECT_EQ(removedEntries(c.before, kept), (RemovedEntries{0, 0, c.expected.otherShapes}));
    }
}

TEST(RemovedEntries, DescriptionNamesTheReasonsThatApply)
{
    EXPECT_EQ(describeRemovedEntries({67, 61, 0}),
              QStringLiteral("合并同码 67 条、去掉无权重 61 条"));
    EXPECT_EQ(describeRemovedEntries({0, 2, 0}), QStringLiteral("去掉无权重 2 条"));
    // A zero count drops its whole phrase, even between two others, so the separator stands only
    // between the reasons that remain. With all counts zero the text is empty.
    EXPECT_EQ(describeRemovedEntries({1, 0, 3}), QStringLiteral("合并同码 1 条、去掉多字段 3 条"));
    EXPECT_EQ(describeRemovedEntries({}), QString());
}

TEST(EntryComparison, CountsEntriesByTextAndCode)
{
    const PhraseLines now{"a\tk\t1\n", "b\tk\t1\n", "c\tj\t1\n", "# x\ty\n"};
    // A weight change is no difference; a lost text and a new code are.
    const PhraseLines backup{"a\tk\t9\n", "c\tj\n", "c\tq\t1\n", "\n"};
    // Both lists hold three entries, as the comment and the blank line do not count. Entry a on k
    // matches despite weights 1 and 9, and c on j matches although one side has no weight at all.
    // That leaves b on k and c on q, each found on one side only.
    const EntryDifference difference = EntrySet(now).compare(backup);
    EXPECT_EQ(difference.entries, 3);
    EXPECT_EQ(difference.added, 1);
    EXPECT_EQ(difference.removed, 1);
}
