/*
 * Checks groupByText, which rewrites a table in place so that lines with the same text stand
 * together, and returns for each kept line the row it had before. One test goes on through the
 * clean-up steps of a save, because grouping decides which line comes last on a code.
 */
#include "phrases/organize.h"
#include "phrases/table_cleanup.h"

#include <gtest/gtest.h>

using namespace tovalune;
using Lines = std::vector<std::string>;

TEST(OrganizeGrouping, DropsMalformedLinesAndGivesTheLastLineItsLineEnd)
{
    PhraseLines lines{"\n",        "# comment\n",     "two\tfields\n",
                      "B\tb\t1\n", "four\ta\tb\tc\n", "A\ta\t1"};
    const auto positions = groupByText(lines);
    EXPECT_EQ(lines.toStdStrings(), (Lines{"A\ta\t1\n", "B\tb\t1\n"}));
    // A came from row 5 and B from row 3; the positions follow the new order.
    EXPECT_EQ(positions, (std::vector<qsizetype>{5, 3}));
}

TEST(OrganizeGrouping, OrdersByCodePointAndKeepsOrderInsideAGroup)
{
    PhraseLines lines{
        "\xe4\xb8\xad\tk2\t1\n",    // 中
        "\xf0\xa0\x80\x80\tz\t1\n", // U+20000, outside the BMP
        "\xef\xbc\x81\tbang\t1\n",  // ！ U+FF01
        "b\tlower\t1\n",
        "B\tupper\t1\n",
        "\xe3\x80\x80\xe3\x80\x80\xe4\xb8\xad\tk1\t1\n", // 中 indented: same group
        "Ba\tlonger\t1\n",
    };
    // UTF-16 order would put U+20000, whose first unit is 0xD840, ahead of U+FF01.
    groupByText(lines);
    EXPECT_EQ(lines.toStdStrings(),
              (Lines{"B\tupper\t1\n", "Ba\tlonger\t1\n", "b\tlower\t1\n", "\xe4\xb8\xad\tk2\t1\n",
                     "\xe3\x80\x80\xe3\x80\x80\xe4\xb8\xad\tk1\t1\n", "\xef\xbc\x81\tbang\t1\n",
                     "\xf0\xa0\x80\x80\tz\t1\n"}));
}

TEST(OrganizeGrouping, ThenTheSaveCleanupKeepsTheLastLinePerCode)
{
    // (A, k1), (A, k2), (B, k1) become (B, k1), (A, k2) once saved.
    PhraseLines lines{"B\tk1\t1\n", "A\tk1\t1\n", "A\tk2\t1\n"};
    // Grouping moves B's line behind A's, so B wins k1; in the order given above, A would.
    groupByText(lines);
    removeEmptyLines(lines);
    removeDuplicates(lines);
    EXPECT_EQ(lines.toStdStrings(), (Lines{"B\tk1\t1\n", "A\tk2\t1\n"}));
}

TEST(OrganizeGrouping, EmptyTableStaysEmpty)
{
    PhraseLines lines;
    EXPECT_TRUE(groupByText(lines).empty());
    EXPECT_TRUE(lines.isEmpty());
}
