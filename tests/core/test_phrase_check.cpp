#include "phrases/phrase_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace tovalune;

namespace {

using K = ProblemKind;

// The Wubi table's first words of a few codes, as the window's table gives them.
std::string_view firstWubiWord(std::string_view code)
{
    static const std::map<std::string, std::string, std::less<>> words{
        {"ggtt", "五"}, {"tfnh", "笔"}, {"wqvb", "你们"}};
    const auto found = words.find(code);
    return found == words.end() ? std::string_view() : std::string_view(found->second);
}

CheckOptions wubiOptions(CleanupMode mode = CleanupMode::OnePerCode)
{
    CheckOptions options;
    options.cleanupMode = mode;
    options.maxCodeLength = 4;
    options.reverseLookupKey = "z";
    options.wubiFirstWord = firstWubiWord;
    return options;
}

PhraseProblems checkOne(const char* line, const CheckOptions& options)
{
    return checkPhraseLines(PhraseLines{line}, options);
}

} // namespace

// Each line alone: what is wrong with it and the fixed line, if any. The fix keeps the
// line end, and indentation trimming would cut off.
TEST(PhraseCheck, EachLineGetsItsProblemsAndTheSafeFix)
{
    const struct {
        const char* line;
        QList<ProblemKind> kinds;
        std::optional<std::string> fix;
    } cases[] = {
        // Nothing wrong.
        {"你好\twqvb\t3\n", {}, {}},
        {"hello world\thwld\t3\n", {}, {}}, // spaces in the text, TAB before the code
        {"\u3000\u3000第二行\u2029\u3000\u3000第三行\ttgfg\t1\n", {}, {}},
        {"👨\u200d👩\u200d👧\tfmly\t2\n", {}, {}}, // a joiner inside an emoji sequence
        {"\n", {}, {}},
        {"\u3000 \t\n", {}, {}},
        {"你好\twqvb\t+3\n", {}, {}},
        // Spaces instead of TAB, unambiguous: a text, a code of a–z, an optional integer.
        {"你好 wqvb 3\n", {K::SpacesForTab}, "你好\twqvb\t3\n"},
        {"你好\u3000wqvb\u30003", {K::SpacesForTab}, "你好\twqvb\t3"},
        {"你好  wqvb\n", {K::SpacesForTab}, "你好\twqvb\t0\n"},
        {"你好 wqvb\t3\n", {K::SpacesForTab}, "你好\twqvb\t3\n"},
        {"你好\twqvb 3\n", {K::SpacesForTab}, "你好\twqvb\t3\n"},
        {"你好 ＷＱＶＢ ３\n",
         {K::SpacesForTab, K::FullWidthCharacters, K::CapitalsInCode},
         "你好\twqvb\t3\n"},
        // Spaces where the text's end cannot be told: shown, not fixed.
        {"你 好 wqvb 3\n", {K::SpacesForTab}, {}},
        {"good morning\n", {K::SpacesForTab}, {}},
        // Code and weight as typed in a full-width mode, with capitals.
        {"你好\tｗｑｖｂ\t３\n", {K::FullWidthCharacters}, "你好\twqvb\t3\n"},
        {"你好\tWQvb\t3\n", {K::CapitalsInCode}, "你好\twqvb\t3\n"},
        {"你好\tＷｑｖｂ\t3\n", {K::FullWidthCharacters, K::CapitalsInCode}, "你好\twqvb\t3\n"},
        // Invisible characters inside a field; a BOM pasted at the start of a line.
        {"\ufeff你好\twqvb\t3\n", {K::InvisibleCharacters}, "你好\twqvb\t3\n"},
        {"你\u200b好\twq\u200dvb\t3\n", {K::InvisibleCharacters}, "你好\twqvb\t3\n"},
        {"你好\twqvb\t3\u2060\n", {K::InvisibleCharacters}, "你好\twqvb\t3\n"},
        {"\u200b\twqvb\t3\n", {K::InvisibleCharacters}, {}}, // nothing left of the text
        // Weights Rime reads as 0 or as a deleted entry: shown, not fixed.
        {"你好\twqvb\t2.5\n", {K::WeightNotInteger}, {}},
        {"你好\twqvb\tabc\n", {K::WeightNotInteger}, {}},
        {"你好\twqvb\t-1\n", {K::WeightNegative}, {}},
        // Codes the schema cannot type.
        {"你好啊\twqvbb\t3\n", {K::CodeTooLong}, {}},
        {"你好\tzwqv\t3\n", {K::StartsWithReverseLookupKey}, {}},
        {"你好\twq;b\t3\n", {K::CodeNotLetters}, {}},
        {"你好\t\t3\n", {K::EmptyCode}, {}},
        // Half a line.
        {"你好\n", {K::TextOnly}, {}},
        {"你好 世界\n", {K::TextOnly}, {}},
        {"wqvb\n", {K::CodeOnly}, {}},
        {"# 我的词\n", {K::CommentLine}, {}},
        {"你好\twqvb\n", {K::NoWeight}, "你好\twqvb\t0\n"},
        {"你好\tWQVB\n", {K::CapitalsInCode, K::NoWeight}, "你好\twqvb\t0\n"},
        {"你好\twqvb\t3\tx\n", {K::ExtraFields}, {}},
        // The Wubi table already gives the text first for this code.
        {"五\tggtt\t3\n", {K::SameAsWubiFirst}, {}},
        {"你好\tWQVB\t3\n", {K::CapitalsInCode}, "你好\twqvb\t3\n"},
    };
    const CheckOptions options = wubiOptions();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const PhraseProblems problems = checkOne(c.line, options);
        if (c.kinds.isEmpty()) {
            EXPECT_TRUE(problems.empty())
                << describeProblem(problems.front(), options).toStdString();
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].row, 0);
        EXPECT_EQ(problems[0].kinds.list(), c.kinds)
            << describeProblem(problems[0], options).toStdString();
        EXPECT_EQ(problems[0].fix, c.fix);
        EXPECT_FALSE(describeProblem(problems[0], options).isEmpty());
        EXPECT_FALSE(describeRimeReading(problems[0]).isEmpty());
        EXPECT_EQ(describeFix(problems[0]).isEmpty(), !c.fix.has_value());
    }
}

TEST(PhraseCheck, LimitsOfTheSchemaApplyOnlyWhenKnown)
{
    CheckOptions options;
    EXPECT_TRUE(checkOne("你好啊\twqvbbbbb\t3\n", options).empty());
    EXPECT_TRUE(checkOne("你好\tzwqv\t3\n", options).empty());
    EXPECT_TRUE(checkOne("五\tggtt\t3\n", options).empty());
}

TEST(PhraseCheck, KeepingEveryEntryLeavesLinesWithoutWeightAndSharedCodesAlone)
{
    const PhraseLines lines{"甲\tabc\n", "乙\tabc\t2\n", "丙\tAbc\n"};
    const PhraseProblems problems =
        checkPhraseLines(lines, wubiOptions(CleanupMode::KeepAllEntries));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].row, 2);
    EXPECT_EQ(problems[0].kinds.list(), QList<ProblemKind>{K::CapitalsInCode});
    EXPECT_EQ(problems[0].fix, "丙\tabc\n");
}

// Problems between lines: the same entry twice, and texts on one code that the
// one-line-per-code save merges (the last line of the code stays).
TEST(PhraseCheck, RepeatedEntriesAndTextsMergedOnOneCode)
{
    const PhraseLines lines{
        "甲\tabc\t1\n", // 0: merged into row 3's text
        "乙\txyz\t1\n", // 1
        "乙\txyz\t2\n", // 2: repeats row 1
        "丙\tabc\t3\n", // 3: kept for abc
        "乙\txyz\t5\n", // 4: repeats row 1
        "丁\tqq\n",     // 5: not an entry the save keeps
    };
    const CheckOptions options = wubiOptions();
    const PhraseProblems problems = checkPhraseLines(lines, options);
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0].row, 0);
    EXPECT_EQ(problems[0].kinds.list(), QList<ProblemKind>{K::MergedOnCode});
    EXPECT_EQ(problems[0].otherRow, 3);
    EXPECT_EQ(problems[0].count, 2);
    EXPECT_EQ(problems[0].code, QStringLiteral("abc"));
    EXPECT_TRUE(describeProblem(problems[0], options).contains(QStringLiteral("保留同码多词")));
    for (const int i : {1, 2}) {
        EXPECT_EQ(problems[static_cast<std::size_t>(i)].row, i * 2);
        EXPECT_EQ(problems[static_cast<std::size_t>(i)].kinds.list(),
                  QList<ProblemKind>{K::RepeatedEntry});
        EXPECT_EQ(problems[static_cast<std::size_t>(i)].otherRow, 1);
        EXPECT_EQ(problems[static_cast<std::size_t>(i)].count, 3);
    }
    EXPECT_EQ(problems[3].row, 5);
    EXPECT_EQ(problems[3].kinds.list(), QList<ProblemKind>{K::NoWeight});
}

TEST(PhraseCheck, EveryLineMalformedAndAVeryLongLine)
{
    PhraseLines lines;
    for (int i = 0; i < 1000; ++i)
        lines.append("只有文本\n");
    // Reading removes exact duplicates; these stand for a file of distinct bad lines.
    std::string longLine(4 * 1024 * 1024, 'a');
    longLine.insert(0, "长 ");
    lines.append(longLine);
    const PhraseProblems problems = checkPhraseLines(lines, wubiOptions());
    ASSERT_EQ(problems.size(), 1001u);
    EXPECT_EQ(problems.front().kinds.list(), QList<ProblemKind>{K::TextOnly});
    EXPECT_EQ(problems.back().kinds.list(), (QList<ProblemKind>{K::SpacesForTab, K::CodeTooLong}));
    EXPECT_EQ(problems.back().fix, "长\t" + longLine.substr(4) + "\t0");
}

TEST(PhraseCheck, ProgressIsReportedAndCanStopTheCheck)
{
    PhraseLines lines;
    for (int i = 0; i < 40000; ++i)
        lines.append("你好 wqvb " + std::to_string(i) + "\n");
    qsizetype last = -1;
    const PhraseProblems all =
        checkPhraseLines(lines, wubiOptions(), [&](qsizetype done, qsizetype total) {
            EXPECT_GE(done, last);
            EXPECT_LE(done, total);
            last = done;
            return true;
        });
    EXPECT_EQ(all.size(), 40000u);
    EXPECT_EQ(last, lines.size() * 4);
    const PhraseProblems stopped =
        checkPhraseLines(lines, wubiOptions(), [](qsizetype done, qsizetype) { return done == 0; });
    EXPECT_TRUE(stopped.empty());
}

TEST(PhraseCheck, EntryKeysOfFixedLines)
{
    EXPECT_EQ(entryKeyOfLine("你好\twqvb\t3\n", CleanupMode::OnePerCode), "你好\twqvb");
    EXPECT_EQ(entryKeyOfLine("你好\twqvb\n", CleanupMode::OnePerCode), "");
    EXPECT_EQ(entryKeyOfLine("你好\twqvb\n", CleanupMode::KeepAllEntries), "你好\twqvb");
}
