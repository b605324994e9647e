/*
 * Pins down the text rules that reading a phrase line rests on: which characters count as
 * whitespace, how a line is trimmed and cut into pieces, and how characters are counted. The later
 * tests apply the same trimming to whole lines, where it decides how many TAB-separated fields
 * remain. Most checks run over tables of cases, with a trace that names the failing input.
 */
#include "base/unicode_text.h"
#include "phrases/phrase_line.h"

#include <gtest/gtest.h>

using namespace tovalune;

namespace {

// Copies the pieces into owned strings so that they can be compared with a QStringList. An empty
// piece equals QString() in that comparison.
QStringList toList(const QList<QStringView>& views)
{
    QStringList list;
    for (QStringView view : views)
        list.append(view.toString());
    return list;
}

} // namespace

TEST(UnicodeText, WhitespaceIsExactlyTheListedSet)
{
    // Runs are sampled at their ends: 0x1C and 0x1F are here and 0x1B is among the others, while
    // 0x1D is not tried.
    const char32_t spaces[] = {0x09,   0x0A,   0x0D,   0x1C,   0x1F,   0x20,   0x85,   0xA0,
                               0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (char32_t c : spaces)
        EXPECT_TRUE(text::isWhitespace(c)) << std::hex << static_cast<std::uint32_t>(c);
    // Neighbours of the set and characters QChar::isSpace would disagree on.
    const char32_t others[] = {0x08,   0x0E,   0x1B,   0x21,   0x84,   0x180E,
                               0x200B, 0x2027, 0x202A, 0x2060, 0xFEFF, 0x3001};
    for (char32_t c : others)
        EXPECT_FALSE(text::isWhitespace(c)) << std::hex << static_cast<std::uint32_t>(c);
}

TEST(UnicodeText, TrimRemovesWhitespaceAtBothEndsOnly)
{
    const struct {
        const char16_t* input;
        const char16_t* expected;
    } cases[] = {
        {u"", u""},
        {u" \t\u3000\u2029 ", u""},
        {u"\u3000\u3000A B\u2029", u"A B"},
        {u"\u00A0x\u202F", u"x"},
        {u"\U0001D7CE\n", u"\U0001D7CE"},
        {u"\u200Bx\u200B", u"\u200Bx\u200B"}, // zero-width space is not whitespace
    };
    for (const auto& c : cases) {
        const QString input = QString::fromUtf16(c.input);
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(text::trimmed(input).toString(), QString::fromUtf16(c.expected));
        // The same case goes through the UTF-8 overload, where U+3000 is three bytes that must be
        // removed together. The named string keeps those bytes alive for the view.
        const std::string utf8 = input.toStdString();
        EXPECT_EQ(std::string(text::trimmed(std::string_view(utf8))),
                  QString::fromUtf16(c.expected).toStdString());
    }
}

TEST(UnicodeText, SplitAtWhitespaceDropsEmptyPiecesAndSplitAtTabKeepsThem)
{
    EXPECT_EQ(toList(text::splitAtWhitespace(u"  a\u3000\u3000b\n c ")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(text::splitAtWhitespace(u" \t ").isEmpty());
    // Three TABs make four pieces, the last one empty because nothing follows the final TAB.
    EXPECT_EQ(toList(text::splitAtTab(u"a\t\tb\t")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}));
    // Empty input still gives one piece here, whereas splitting blank text at whitespace gives
    // none.
    EXPECT_EQ(text::splitAtTab(u"").size(), 1);
    EXPECT_EQ(text::splitAtTab(std::string_view("a\t\tb")).size(), 3u);
}

TEST(UnicodeText, CodePointCountCountsSurrogatePairsOnce)
{
    // U+20000 takes two UTF-16 units, so the literal has four units but three code points.
    EXPECT_EQ(text::codePointCount(u"中\U00020000a"), 3);
    EXPECT_EQ(text::codePointCount(u""), 0);
}

TEST(PhraseLine, WellFormedMeansThreeFieldsOfTheTrimmedLine)
{
    // Trimming comes before counting: "t\tc\t \n" shrinks to "t\tc", two fields, and is refused,
    // while an empty field between two TABs survives.
    const struct {
        const char* line;
        bool wellFormed;
        const char* text;
        const char* code;
        const char* weight;
    } cases[] = {
        {"文本\tabc\t3\n", true, "文本", "abc", "3"},
        {"\xe3\x80\x80\xe3\x80\x80文本\tabc\t3\n", true, "文本", "abc", "3"}, // U+3000 indent
        {"\ta\tb\tc\n", true, "a", "b", "c"}, // leading TAB trimmed away
        {"t\tc\tw\t\n", true, "t", "c", "w"}, // trailing TAB trimmed away
        {"t\t\tw\n", true, "t", "", "w"},     // empty code
        {"\tc\tw\n", false, "", "", ""},      // empty text: two fields remain
        {"t\tc\t \n", false, "", "", ""},     // empty weight
        {"t\tc\n", false, "", "", ""},
        {"t\tc\tw\tx\n", false, "", "", ""},
        {"# no comment\n", false, "", "", ""},
        {"\n", false, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto fields = wellFormedFields(c.line);
        // Stops the test on a mismatch, so the fields below are read only when both sides agree
        // that they exist.
        ASSERT_EQ(fields.has_value(), c.wellFormed);
        if (!fields)
            continue;
        EXPECT_EQ(fields->text, c.text);
        EXPECT_EQ(fields->code, c.code);
        EXPECT_EQ(fields->weight, c.weight);
    }
}

TEST(PhraseLine, FirstFieldIsTheTrimmedLineUpToItsFirstTab)
{
    // The literal is split because A is a hex digit and would otherwise be read as part of the
    // \x80 escape.
    EXPECT_EQ(firstField("\xe3\x80\x80"
                         "A\tb\tc\n"),
              "A");
    // With no TAB in the line, the whole trimmed line is the first field.
    EXPECT_EQ(firstField("  # comment  \n"), "# comment");
    EXPECT_EQ(firstField(" \n"), "");
}
