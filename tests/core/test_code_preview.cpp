/*
 * Checks what a user is told about a code while an entry is being typed or edited. The positions
 * of the lines holding the code go into previewCode together with the input; it works out the
 * candidates, the texts the save would drop and the warnings, and previewLine turns these into one
 * line of text. The cleanup mode given to the search must match the one in the input, because it
 * decides which lines count as entries. A CodeLookup kept between searches has to agree with a
 * fresh search even after the table changes. The words of the Wubi dictionary are parsed and
 * tested separately.
 */
#include "phrases/code_preview.h"
#include "wubi/code_words.h"

#include "base/failure.h"

#include <gtest/gtest.h>

using namespace tovalune;

namespace {

QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Candidates written "text:weight", the edited one as "[text]:weight".
QStringList described(const QList<PreviewCandidate>& candidates)
{
    // The order is kept, so comparing two of these lists checks the ranking as well as the
    // contents.
    QStringList out;
    for (const PreviewCandidate& c : candidates)
        out.append((c.edited ? u'[' + c.text + u']' : c.text) + u':' + QString::number(c.weight));
    return out;
}

} // namespace

TEST(RimeWeight, OnlyAWholeIntegerCounts)
{
    // The accepted range is that of int, and a number outside it gives no value instead of being
    // clamped. The smallest int is written as a subtraction because 2147483648 itself does not fit
    // an int literal.
    const struct {
        const char* field;
        std::optional<int> weight;
    } cases[] = {
        {"3", 3},
        {"+7", 7},
        {"-2", -2},
        {"0012", 12},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", {}},
        {"99999999999", {}},
        {"2.5", {}},
        {"3a", {}},
        {"", {}},
        {"-", {}},
        {" 3", {}},
        {"\xef\xbc\x93", {}}, // full-width 3
    };
    // An empty optional differs from 0 here, so a field that cannot be read is not mistaken for a
    // written zero.
    for (const auto& c : cases)
        EXPECT_EQ(rimeWeight(s(c.field)), c.weight) << c.field;
}

TEST(RimeCandidates, HighestWeightFirstEqualWeightsInTextOrder)
{
    // The edited member is a line position, with -1 for none. In the case of the unreadable
    // weight, text order alone would put 丙 (U+4E19) before 乙 (U+4E59); 乙 comes first because its 0
    // is really written.
    const struct {
        const char* name;
        PhraseLines lines;
        qsizetype edited;
        QStringList expected;
    } cases[] = {
        {"by weight",
         {"甲\tab\t1\n", "乙\tab\t9\n", "丙\tab\t5\n"},
         -1,
         {s("乙:9"), s("丙:5"), s("甲:1")}},
        // 丙 U+4E19 < 乙 U+4E59 < 甲 U+7532: file order does not count.
        {"ties in code point order",
         {"甲\tab\t3\n", "乙\tab\t3\n", "丙\tab\t3\n"},
         -1,
         {s("丙:3"), s("乙:3"), s("甲:3")}},
        {"a weight that is no integer reads 0",
         {"甲\tab\tx\n", "乙\tab\t1\n"},
         -1,
         {s("乙:1"), s("甲:0")}},
        {"an unreadable weight ranks below a written 0",
         {"丙\tab\tx\n", "乙\tab\t0\n"},
         -1,
         {s("乙:0"), s("丙:0")}},
        {"a negative weight is never offered", {"甲\tab\t-1\n", "乙\tab\t0\n"}, -1, {s("乙:0")}},
        {"the later line of one text wins",
         {"甲\tab\t9\n", "乙\tab\t5\n", "甲\tab\t1\n"},
         2,
         {s("乙:5"), s("[甲]:1")}},
        {"the edited entry where its weight puts it",
         {"甲\tab\t9\n", "乙\tab\t5\n", "丙\tab\t7\n"},
         2,
         {s("甲:9"), s("[丙]:7"), s("乙:5")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(described(rimeCandidates(c.lines, c.edited)), c.expected) << c.name;
}

TEST(CodePreview, ShowsWhatTheTableOffersAfterTheConfirmAndItsSave)
{
    const PhraseLines table{
        "甲\tab\t5\n", // 0
        "乙\tcd\t3\n", // 1
        "丙\tab\t7\n", // 2: the save keeps this one for ab, in 甲's place
    };
    // The input's values are, in order, code, text, weight, the position of the edited line and
    // the longest code length. Without a position the entry is a new one and counts as coming
    // after the whole table.
    const struct {
        const char* name;
        PreviewInput input;
        QStringList candidates;
        QStringList replaced;
    } cases[] = {
        {"a new code", {s("ef"), s("丁"), s("4"), {}, {}}, {s("[丁]:4")}, {}},
        {"only the code typed", {s("ab"), {}, {}, {}, {}}, {s("丙:7")}, {s("甲")}},
        {"an addition under a held code is the later line",
         {s("cd"), s("丁"), {}, {}, {}},
         {s("[丁]:3")},
         {s("乙")}},
        {"a changed weight of the last line",
         {s("ab"), s("丙"), s("1"), 2, {}},
         {s("[丙]:1")},
         {s("甲")}},
        {"an entry moved before a later line of its new code goes",
         {s("ab"), s("乙"), s("9"), 1, {}},
         {s("丙:7")},
         {s("甲"), s("【乙】")}},
        {"an entry moved after every line of its new code stays",
         {s("cd"), s("丙"), s("2"), 2, {}},
         {s("[丙]:2")},
         {s("乙")}},
        {"a negative weight hides the entry", {s("ef"), s("丁"), s("-3"), {}, {}}, {}, {}},
        {"nothing for an empty code", {{}, s("丁"), s("3"), {}, {}}, {}, {}},
    };
    for (const auto& c : cases) {
        const CodePreview preview =
            previewCode(table, linesWithCode(table, c.input.code.toStdString()), c.input);
        EXPECT_EQ(described(preview.candidates), c.candidates) << c.name;
        EXPECT_EQ(preview.replaced, c.replaced) << c.name;
    }
}

TEST(CodePreview, WarnsWithoutBlocking)
{
    using W = CodeWarning;
    // Warnings are compared as a list, so their order counts too. A length equal to the maximum is
    // fine: "wqiy" with 4 passes and "abcde" does not. Without a maximum there is no length
    // warning.
    const struct {
        const char* code;
        const char* weight;
        std::optional<int> maxCodeLength;
        QList<CodeWarning> warnings;
    } cases[] = {
        {"wqiy", "3", 4, {}},
        {"wqiy", "", {}, {}},
        {"Wq1", "3", {}, {W::NotLowercaseLetters}},
        {"a-b", "3", {}, {W::NotLowercaseLetters}},
        {"\xef\xbd\x81", "3", {}, {W::NotLowercaseLetters}}, // full-width a
        {"zab", "3", {}, {W::StartsWithReverseLookupKey}},
        {"abz", "3", {}, {}},
        {"abcde", "3", 4, {W::LongerThanMaxCodeLength}},
        {"abcde", "3", {}, {}},
        {"abcd", "2.5", 4, {W::WeightNotInteger}},
        {"abcd", "-1", {}, {W::WeightNegative}},
        {"Zabcde",
         "x",
         4,
         {W::NotLowercaseLetters, W::LongerThanMaxCodeLength, W::WeightNotInteger}},
    };
    const PhraseLines table;
    for (const auto& c : cases) {
        // The members not named here keep their defaults. The "zab" case relies on that, as it
        // expects the default reverse lookup key to be z.
        const PreviewInput input{s(c.code), s("字"), s(c.weight), {}, c.maxCodeLength};
        EXPECT_EQ(previewCode(table, {}, input).warnings, c.warnings) << c.code << " " << c.weight;
    }
}

TEST(CodePreview, AReverseLookupCodeIsSaidToGiveNothing)
{
    // The schema's own key counts, z by default; a schema without one looks nothing up.
    const PhraseLines table{"欢迎回家\tzhhj\t5\n", "13912345678\tzhhj\t3\n", "欢迎\tohhj\t1\n"};
    // An empty key means that the schema has no reverse lookup, and a null warning means that no
    // warning is expected.
    const struct {
        const char* name;
        const char* code;
        QString key;
        const char* line;
        const char* warning;
    } cases[] = {
        {"z by default", "zhhj", kWubiReverseLookupKey.toString(),
         "Rime：不给出（以 z 开头的码用于反查）", "输入码以反查键 z 开头"},
        {"the schema's own key", "ohhj", s("o"), "Rime：不给出（以 o 开头的码用于反查）",
         "输入码以反查键 o 开头"},
        {"another key leaves z free", "zhhj", s("o"),
         "Rime：1）欢迎回家 · 2）【欢迎】 · 3）13912345678", nullptr},
        {"no reverse lookup", "zhhj", QString(), "Rime：1）欢迎回家 · 2）【欢迎】 · 3）13912345678",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewInput input;
        input.code = s(c.code);
        input.text = s("欢迎");
        input.weight = s("4");
        input.reverseLookupKey = c.key;
        // Keeping all entries leaves both zhhj lines beside the new one, so weights 5, 4 and 3
        // rank 欢迎 second. With OnePerCode the new line would be the only one left.
        input.mode = CleanupMode::KeepAllEntries;
        const CodePreview preview =
            previewCode(table, linesWithCode(table, c.code, input.mode), input);
        // The expected lines hold only the part about candidates, so the warnings are taken out of
        // a copy and checked on their own below.
        CodePreview candidatesOnly = preview;
        candidatesOnly.warnings.clear();
        EXPECT_EQ(previewLine(candidatesOnly, {}, {}).toStdString(), s(c.line).toStdString());
        if (c.warning) {
            // The list has to be known to hold a warning before front() is called on it.
            ASSERT_EQ(preview.warnings, QList{CodeWarning::StartsWithReverseLookupKey});
            EXPECT_EQ(warningText(preview.warnings.front(), {}, c.key), s(c.warning));
        } else {
            EXPECT_TRUE(preview.warnings.isEmpty());
        }
        // Whether the schema loads the file at all is said first.
        EXPECT_TRUE(
            previewLine(candidatesOnly, {}, {}, false).startsWith(s("当前方案不加载此文件")));
    }
}

TEST(CodePreview, LinesWithCodeFindOnlyWellFormedLinesOfExactlyThatCode)
{
    const PhraseLines table{
        "甲\tab\t1\n",             // 0
        "乙\tabc\t1\n",            // 1: a longer code
        "\tab\t丙\t1\n",           // 2: trimmed, its code is 丙
        "丁\tab\t\n",              // 3: two fields
        "戊\tx\tab\t1\n",          // 4: four fields
        "己\tab\t2",               // 5: no line end
        "\u3000\u3000庚\tab\t1\n", // 6: indented
        "\t辛\tab\t1\n",           // 7: a TAB before the text
        " 壬\tab\t1\t\n",          // 8: a space before, a TAB after
        "癸\tAB\t1\n",             // 9: codes compare exactly
    };
    EXPECT_EQ(linesWithCode(table, "ab"), (std::vector<qsizetype>{0, 5, 6, 7, 8}));
    EXPECT_EQ(linesWithCode(table, "丙"), (std::vector<qsizetype>{2}));
}

TEST(CodePreview, AKeptLookupFindsWhatAWholeSearchFinds)
{
    PhraseLines table{"甲\tab\t1\n",  "乙\tabc\t1\n", "\u3000丙\tab\t1\n", "丁\ta\t1\n",
                      "戊\tabd\t1\n", "己\tx\t1\n",   "\t庚\tabc\t1\n",    "辛\tab\t1\t2\n"};
    // One object serves all the searches below. It is given the table anew each time but is never
    // told of a change, so it has to notice changes itself.
    CodeLookup lookup;
    const auto expectSame = [&](const char* code) {
        EXPECT_EQ(lookup.linesWithCode(table, code), linesWithCode(table, code)) << code;
    };
    // Keys typed, taken back, codes of more than eight bytes that share their first eight.
    table.append("癸\tabcdefghij\t1\n");
    table.append("子\tabcdefghik\t1\n");
    // The order imitates typing: longer codes, a step back to "ab", then unrelated ones.
    // "abcdefgh" must find nothing, although both ten-byte codes begin with it.
    for (const char* code : {"a", "ab", "abc", "ab", "abd", "x", "abcdefghij", "abcdefgh"})
        expectSame(code);
    EXPECT_EQ(lookup.linesWithCode(table, "abcdefghik"), (std::vector<qsizetype>{9}));
    // A changed table is searched again, also under a code looked up before.
    table.append("壬\tab\t1\n");
    expectSame("ab");
    // Replacing a line leaves the number of lines the same, so a kept result cannot be judged by
    // the table's size alone.
    table.replace(0, "甲\tabc\t1\n");
    expectSame("abc");
    expectSame("ab");
    table.removeAt(1);
    expectSame("abc");
    EXPECT_EQ(lookup.linesWithCode(table, "abc"), (std::vector<qsizetype>{0, 5}));
    table.clear();
    EXPECT_TRUE(lookup.linesWithCode(table, "abc").empty());
}

TEST(CodePreview, FollowsTheCleanupTheSaveWillUse)
{
    // Several texts on one code, one of them twice and one without a weight.
    const PhraseLines table{"诸位\ttrwu\t3\n", "各位朋友\ttrwu\t5\n", "别的\tkk\t1\n",
                            "大伙儿\ttrwu\n",  "诸位\ttrwu\t1\n",     "咱俩\ttrwu\t3\n"};
    const struct {
        CleanupMode mode;
        std::vector<qsizetype> lines;
        QStringList candidates;
        QStringList replaced;
    } cases[] = {
        {CleanupMode::OnePerCode,
         {0, 1, 4, 5},
         {s("咱俩:3")},
         {s("诸位"), s("各位朋友"), s("诸位")}},
        // Every text stays; of the two 诸位 lines the later one's weight counts.
        {CleanupMode::KeepAllEntries,
         {0, 1, 3, 4, 5},
         {s("各位朋友:5"), s("咱俩:3"), s("诸位:1"), s("大伙儿:0")},
         {}},
    };
    // Shared by both modes on purpose: the table and the code stay the same, so a result
    // remembered for one mode must not be returned for the other.
    CodeLookup lookup;
    for (const auto& c : cases) {
        const bool keepAll = c.mode == CleanupMode::KeepAllEntries;
        EXPECT_EQ(linesWithCode(table, "trwu", c.mode), c.lines) << keepAll;
        EXPECT_EQ(lookup.linesWithCode(table, "trwu", c.mode), c.lines) << keepAll;
        // With no text and no edited line, the preview shows just what the table itself will offer
        // after the save.
        PreviewInput input;
        input.code = s("trwu");
        input.mode = c.mode;
        const CodePreview preview = previewCode(table, c.lines, input);
        EXPECT_EQ(described(preview.candidates), c.candidates) << keepAll;
        EXPECT_EQ(preview.replaced, c.replaced) << keepAll;
    }
}

TEST(CodePreview, TheLineNamesCandidatesTableWordsAndWarnings)
{
    // Filled by hand, so that only the wording is tested; the values need not fit any table.
    // Weights do not appear in the line, and the candidates are numbered in the order given.
    CodePreview preview;
    // The paragraph separator U+2029 inside the edited text has to come out as a visible ↵, which
    // keeps the preview on a single line.
    preview.candidates = {{s("丙"), 7, false},
                          {s("第一\u2029第二"), 3, true},
                          {s("13912345678"), 1, false},
                          {s("a b"), 0, false}};
    preview.replaced = {s("甲")};
    preview.warnings = {CodeWarning::LongerThanMaxCodeLength};
    // Each number stands apart from its text: "3）13912345678", never "3.13912345678".
    EXPECT_EQ(previewLine(preview, {s("我们"), s("我")}, 4),
              s("Rime：1）丙 · 2）【第一↵第二】 · 3）13912345678 · 4）a b　码表：我们 "
                "我　保存后不再有：甲　⚠输入码长于方案的最长码长 4"));
    EXPECT_EQ(previewLine(CodePreview{}, {}, {}), s("Rime：无"));
    // No candidates are promised from a file the schema does not load.
    EXPECT_EQ(previewLine(preview, {s("我")}, 4, false),
              s("当前方案不加载此文件　码表：我　保存后不再有：甲　⚠输入码长于方案的最长码长 4"));
}

TEST(WubiCodeWords, GivesTheWordsOfExactlyACodeByWeight)
{
    // Entries begin after the "..." that ends the header. The sample also has a line ending in CR
    // LF and, as its last entry, one without a weight, which must still be found.
    const WubiCodeWords words = WubiCodeWords::parse(
        QByteArray("# Rime dictionary\n---\nname: wubi86\ncolumns:\n  - text\n...\n"
                   "我\tq\t100\n我们\twtwu\t50\n他们\twtwu\t80\n\xe6\x88\x91\tqqq\t1\r\n"
                   "代\twa\t7\n伐\twa\t7\n候\twhn\n"));
    EXPECT_EQ(words.wordsFor("wtwu"), (QStringList{s("他们"), s("我们")}));
    EXPECT_EQ(words.wordsFor("wa"), (QStringList{s("代"), s("伐")})); // ties in file order
    EXPECT_EQ(words.wordsFor("q"), QStringList{s("我")});
    EXPECT_EQ(words.wordsFor("whn"), QStringList{s("候")});
    // Neither a prefix of a code nor a longer code may match: both "w" and "wtwuu" give nothing,
    // although wtwu has two words.
    EXPECT_TRUE(words.wordsFor("w").isEmpty());
    EXPECT_TRUE(words.wordsFor("wtwuu").isEmpty());
    // The byte FF cannot occur in UTF-8, so parse has to throw Failure for the whole input instead
    // of returning a partial word list.
    EXPECT_THROW(WubiCodeWords::parse(QByteArray("\xff\tq\n")), Failure);
}
