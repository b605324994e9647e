#include "editor/format_text.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

using tovalune::format_text;

// Shows a string with every character outside printable ASCII as <U+XXXX>, so that
// ideographic spaces, paragraph separators and surrogate pairs are visible in failures.
std::string visible(QStringView s)
{
    std::string out;
    for (const char32_t c : s.toUcs4()) {
        if (c >= 0x21 && c < 0x7F && c != U'<') {
            out += static_cast<char>(c);
        } else {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "<U+%04X>", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

struct FormatCase {
    const char* name;
    const char16_t* input;
    int mode;
    const char16_t* expected;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << visible(QStringView(c.input)) << " in mode " << c.mode;
}

// A and B stand for the phrase's words; U+3000 is the ideographic space, U+2029 the
// paragraph separator that joins stored lines.
const FormatCase kCases[] = {
    {"Empty", u"", 1, u""},
    {"WhitespaceOnlyMode1", u" \t\n\u3000 \n", 1, u""},
    {"WhitespaceOnlyMode2", u" \t\n\u3000 \n", 2, u""},
    {"OtherWhitespaceOnlyMode3", u"\u2029\r\n\u00A0\u2003", 3, u""},

    // A trailing number is dropped, whatever the mode.
    {"TrailingNumberMode1", u"A 520", 1, u"A"},
    {"TrailingNumberMode2", u"A 520", 2, u"\u3000\u3000A"},
    {"TrailingNumberMode3", u"A 520", 3, u"A"},
    {"NumberAloneMode1", u"520", 1, u""},
    {"NumberAloneMode2", u"520", 2, u""},
    {"NumberAloneMode3", u" 520\n", 3, u""},
    {"NumberFoldsLinesMode1", u"A\nB 3", 1, u"A B"},
    {"NumberFoldsLinesMode2", u"A\nB 3", 2, u"\u3000\u3000A B"},
    {"NumberFoldsLinesMode3", u"A\nB 3", 3, u"A B"},
    {"NumberOnOwnLine", u"A\n3", 1, u"A"},
    {"OnlyLastPieceDropped", u"A 1 2", 1, u"A 1"},
    {"NumberCollapsesWhitespaceRuns", u"A  B\t\u3000C\u2029 7", 1, u"A B C"},
    {"NumberAfterStoredText", u"A\u2029\u3000\u3000B 5", 3, u"A B"},
    {"NumberNotLast", u"520 A", 1, u"520 A"},
    {"DigitsJoinedToLetter", u"A12", 1, u"A12"},
    {"DecimalPoint", u"A 12.5", 1, u"A 12.5"},
    {"Sign", u"A -3", 1, u"A -3"},
    {"CjkNumeral", u"A \u4E00", 1, u"A \u4E00"},
    {"CjkZero", u"A \u3007", 1, u"A \u3007"},
    {"Fraction", u"A \u00BD", 1, u"A \u00BD"},
    {"RomanNumeral", u"A \u216B", 1, u"A \u216B"},
    {"CircledTwenty", u"A \u2473", 1, u"A \u2473"},
    {"FullWidthDigit", u"A \uFF12", 1, u"A"},
    {"SuperscriptDigit", u"A \u00B2", 1, u"A"},
    {"CircledDigit", u"A \u2460", 1, u"A"},
    {"ArabicIndicDigits", u"A \u0663\u0660", 1, u"A"},
    {"DevanagariDigit", u"A \u096A", 1, u"A"},
    {"MathematicalDigitOutsideBmp", u"A \U0001D7CE", 1, u"A"},
    {"MixedDigitsOutsideBmp", u"A 1\U0001D7CF\uFF12", 1, u"A"},
    {"IdeographOutsideBmpLast", u"A \U00020000", 1, u"A \U00020000"},
    {"IdeographsOutsideBmpKept", u"\U00020000  \U00020001", 2,
     u"\u3000\u3000\U00020000\u3000\U00020001"},

    // Lines: trimmed, blank ones dropped, indented by mode, joined with U+2029.
    {"BlankLineAndIndentMode1", u"A\n\n  B ", 1, u"A\u2029B"},
    {"BlankLineAndIndentMode2", u"A\n\n  B ", 2, u"\u3000\u3000A\u2029\u3000\u3000B"},
    {"BlankLineAndIndentMode3", u"A\n\n  B ", 3, u"A\u2029\u3000\u3000B"},
    {"ThreeLinesMode3", u"A\nB\nC", 3, u"A\u2029\u3000\u3000B\u2029\u3000\u3000C"},
    {"CrLfLines", u"A\r\nB\r\n", 1, u"A\u2029B"},
    {"LineSeparatorIsNoLineBreak", u"A\u2028B", 3, u"A\u2028B"},
    {"ChinesePoemMode3", u"\u5E8A\u524D\u660E\u6708\u5149\n  \u7591\u662F\u5730\u4E0A\u971C", 3,
     u"\u5E8A\u524D\u660E\u6708\u5149\u2029\u3000\u3000\u7591\u662F\u5730\u4E0A\u971C"},

    // TABs and runs of spaces inside a line.
    {"Tab", u"A\tB", 1, u"A\u3000B"},
    {"OneSpace", u"A B", 1, u"A B"},
    {"TwoSpaces", u"A  B", 1, u"A\u3000B"},
    {"ThreeSpaces", u"A   B", 1, u"A\u3000 B"},
    {"FourSpaces", u"A    B", 1, u"A\u3000B"},
    {"FiveSpaces", u"A     B", 1, u"A\u3000 B"},
    {"SixSpaces", u"A      B", 1, u"A\u3000\u3000B"},
    {"SevenSpaces", u"A       B", 1, u"A\u3000\u3000 B"},
    {"TabThenTwoSpaces", u"A\t  B", 1, u"A\u3000\u3000B"},
    {"SpacesAroundTab", u"A \t B", 1, u"A \u3000 B"},
    {"SpacesInsideIndentedLines", u"A  B\n  C", 2, u"\u3000\u3000A\u3000B\u2029\u3000\u3000C"},

    // Indentation typed by the user is replaced by the mode's own.
    {"TypedIdeographicIndent", u"A\n\u3000\u3000B", 1, u"A\u2029B"},
    {"TypedSpaceIndent", u"A\n    B", 1, u"A\u2029B"},
    {"TypedTabIndentMode3", u"A\n\tB", 3, u"A\u2029\u3000\u3000B"},

    // A stored text loaded back into the editor is one line.
    {"StoredMode3TextInMode1", u"A\u2029\u3000\u3000B", 1, u"A\u2029\u3000\u3000B"},
    {"StoredMode3TextInMode2", u"A\u2029\u3000\u3000B", 2, u"\u3000\u3000A\u2029\u3000\u3000B"},
    {"StoredMode3TextInMode3", u"A\u2029\u3000\u3000B", 3, u"A\u2029\u3000\u3000B"},
    {"StoredMode2TextInMode1", u"\u3000\u3000A\u2029\u3000\u3000B", 1, u"A\u2029\u3000\u3000B"},

    // A mode outside 1 to 3 yields nothing.
    {"ModeFive", u"A\nB", 5, u""},
    {"ModeZero", u"A", 0, u""},
    {"ModeMinusOne", u"A  B", -1, u""},
};

class FormatTextTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTextTable, GivesStoredText)
{
    const FormatCase& c = GetParam();
    const QString actual = format_text(QStringView(c.input), c.mode);
    const QString expected = QString::fromUtf16(c.expected);
    EXPECT_EQ(visible(actual), visible(expected));
    EXPECT_TRUE(actual == expected);
}

INSTANTIATE_TEST_SUITE_P(FormatText, FormatTextTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                             return std::string(info.param.name);
                         });

// Whatever the user pastes, the result can stand as the text field of a phrase line,
// and confirming a stored entry again in its own mode keeps it. (A text whose result
// still ends in a number, such as "A 1 2", loses that number too on a second pass, so
// none of these inputs ends in two numbers.)
TEST(FormatText, ResultIsOneFieldAndStable)
{
    const char16_t* const inputs[] = {
        u"  A\t\tB   C\n\n\tD    E\u3000\n F 42 ",
        u"\u3000\u3000A\r\n\r\n\u3000\u3000B\tC\n",
        u"A\u2029\u3000\u3000B\nC     D",
        u"\U00020000\t \t\U0001D7CE x\n\n\n   y\t",
        u"A\n\u2029\n B \u00A0 C\n\t\t",
        u"\u5E8A\u524D\u660E\u6708\u5149\n\u7591\u662F\u5730\u4E0A\u971C \uFF15\uFF12\uFF10",
    };
    for (const char16_t* input : inputs) {
        for (int mode = 1; mode <= 3; ++mode) {
            SCOPED_TRACE(visible(QStringView(input)) + " in mode " + std::to_string(mode));
            const QString once = format_text(QStringView(input), mode);
            EXPECT_FALSE(once.isEmpty());
            EXPECT_FALSE(once.contains(u'\n')) << visible(once);
            EXPECT_FALSE(once.contains(u'\t')) << visible(once);
            const QString twice = format_text(once, mode);
            EXPECT_EQ(visible(twice), visible(once));
        }
    }
}

} // namespace
