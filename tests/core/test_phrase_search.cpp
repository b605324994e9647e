#include "phrases/phrase_search.h"

#include <gtest/gtest.h>

using namespace tovalune;
using Positions = std::vector<qsizetype>;

TEST(PhraseSearch, FindsTextOrCodeButNotTheWeight)
{
    const PhraseLines lines{
        "我们\twtwu\t3\n",                   // 0
        "\xe3\x80\x80\xe6\x88\x91\tq\t30\n", // 1: indented 我
        "他们\twnwu\t3\n",                   // 2
        "# 我们的注释\n",                    // 3: not well-formed, searched whole
        "甲\tx\t3\t我\n",                    // 4: four fields, searched whole
        "乙\tab\t12\n",                      // 5
    };
    const struct {
        const char* needle;
        Positions found;
    } cases[] = {
        {"我", {0, 1, 3, 4}}, {"wu", {0, 2}}, {"们", {0, 2, 3}},
        {"3", {4}}, // a weight alone is no match; a four-field line is searched whole
        {"12", {}},           {"\t", {4}}, // a TAB only inside a line of more fields
        {"wtwu\t3", {}},                   // no match across the fields
        {"ab", {5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findLines(lines, c.needle), c.found) << c.needle;
}

TEST(PhraseSearch, NarrowingLooksOnlyAtTheLinesFoundBefore)
{
    const PhraseLines lines{"ab\tx\t1\n", "abc\ty\t1\n", "c\tabc\t1\n", "zz\tq\t1\n"};
    const Positions first = findLines(lines, "ab");
    ASSERT_EQ(first, (Positions{0, 1, 2}));
    EXPECT_EQ(findLines(lines, "abc", first), (Positions{1, 2}));
    // Positions past the end (the table shrank) are passed over.
    EXPECT_EQ(findLines(lines, "abc", Positions{1, 2, 9}), (Positions{1, 2}));
}
