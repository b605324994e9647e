#include "support/temp_dir.h"
#include "wubi/coding_rules.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace Qt::StringLiterals;
using tovalune::CodingResult;
using tovalune::CodingRule;
using tovalune::CodingStop;
using tovalune::WubiTable;

namespace {

const CodingRule& rule(std::string_view name)
{
    for (const CodingRule& r : tovalune::kCodingRules) {
        if (name == r.operationName)
            return r;
    }
    ADD_FAILURE() << "no rule " << name;
    return tovalune::kCodingRules.front();
}

// Four full codes, short codes and empty codes under characters that are easy to tell
// apart; 甲 and 乙 are left out on purpose.
WubiTable fixtureTable()
{
    return {
        {U'一', u"abcd"_s}, {U'二', u"efgh"_s}, {U'三', u"ijkl"_s},
        {U'四', u"mnop"_s}, {U'五', u"a"_s},    {U'六', u"ab"_s},
        {U'七', u"ij"_s},   {U'八', QString()}, {U'九', QString()},
    };
}

struct RuleCase {
    const char* rule;
    const char16_t* text;
    CodingStop stop;
    QString code;           // when stop is None
    char32_t character = 0; // when a character is named
};

} // namespace

TEST(CodingRule, ComposesAndStops)
{
    const RuleCase cases[] = {
        // Full codes: each rule's own key pattern.
        {"auto_recognize_2chars", u"一二三四", CodingStop::None, u"abef"_s},
        {"auto_recognize_3chars", u"一二三四", CodingStop::None, u"abefij"_s},
        {"auto_recognize_4chars_first", u"一二三四", CodingStop::None, u"aeim"_s},
        {"auto_recognize_4chars", u"一二三四", CodingStop::None, u"abefijmn"_s},
        {"auto_recognize_123chars", u"一二三四", CodingStop::None, u"aefijk"_s},
        // Short codes contribute what they have.
        {"auto_recognize_2chars", u"五二", CodingStop::None, u"aef"_s},
        {"auto_recognize_123chars", u"六二七", CodingStop::None, u"aefij"_s},
        {"auto_recognize_4chars", u"五六七一", CodingStop::None, u"aabijab"_s},
        // Empty codes: nothing at a first-two or first-three position...
        {"auto_recognize_2chars", u"八九", CodingStop::None, QString()},
        {"auto_recognize_3chars", u"一八二", CodingStop::None, u"abef"_s},
        {"auto_recognize_123chars", u"一八三", CodingStop::None, u"aijk"_s},
        {"auto_recognize_123chars", u"一二八", CodingStop::None, u"aef"_s},
        // ...but a first key cannot be taken from them.
        {"auto_recognize_123chars", u"八二三", CodingStop::EmptyFirstKey, {}, U'八'},
        {"auto_recognize_4chars_first", u"一二三九", CodingStop::EmptyFirstKey, {}, U'九'},
        {"auto_recognize_4chars_first", u"一八三九", CodingStop::EmptyFirstKey, {}, U'八'},
        // Repeats are used at each occurrence; characters beyond N are ignored.
        {"auto_recognize_4chars", u"一一二一", CodingStop::None, u"ababefab"_s},
        {"auto_recognize_2chars", u"二二甲乙", CodingStop::None, u"efef"_s},
        // Everything that is not a CJK character is passed over wherever it stands.
        {"auto_recognize_2chars", u"hello 一，\n2二", CodingStop::None, u"abef"_s},
        {"auto_recognize_4chars_first", u"x一\r\n1二 三\u2029四五", CodingStop::None, u"aeim"_s},
        {"auto_recognize_2chars", u"\U00020000一\u3400〇二", CodingStop::None, u"abef"_s},
        // Stops before any lookup.
        {"auto_recognize_2chars", u"", CodingStop::EmptyText, {}, 0},
        {"auto_recognize_3chars", u" \t\u3000\n\u2029 ", CodingStop::EmptyText, {}, 0},
        {"auto_recognize_2chars", u"hello", CodingStop::TooFewCharacters, {}, 0},
        {"auto_recognize_2chars", u"甲", CodingStop::TooFewCharacters, {}, 0},
        {"auto_recognize_4chars", u"一二三\U00020000", CodingStop::TooFewCharacters, {}, 0},
        {"auto_recognize_123chars", u"一 二", CodingStop::TooFewCharacters, {}, 0},
        // Only the first missing character is named, even after an empty first key.
        {"auto_recognize_3chars", u"一甲乙", CodingStop::MissingCharacter, {}, U'甲'},
        {"auto_recognize_4chars_first", u"八一乙甲", CodingStop::MissingCharacter, {}, U'乙'},
    };
    const WubiTable table = fixtureTable();
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " on " + QString::fromUtf16(c.text).toStdString());
        const CodingResult result = tovalune::applyCodingRule(rule(c.rule), c.text, table);
        EXPECT_EQ(result.stop, c.stop);
        if (c.stop == CodingStop::None) {
            EXPECT_EQ(result.code, c.code);
        }
        if (c.character != 0) {
            EXPECT_EQ(result.character, c.character);
        }
    }
}

TEST(CodingRule, EmptyTableNamesTheFirstCharacter)
{
    for (const CodingRule& r : tovalune::kCodingRules) {
        SCOPED_TRACE(r.operationName);
        const CodingResult result = tovalune::applyCodingRule(r, u"ab中文字词句", WubiTable());
        EXPECT_EQ(result.stop, CodingStop::MissingCharacter);
        EXPECT_EQ(result.character, U'中');
    }
}

TEST(CodingRule, TooFewWarningsInButtonOrder)
{
    const char* const names[] = {"auto_recognize_2chars", "auto_recognize_3chars",
                                 "auto_recognize_4chars_first", "auto_recognize_4chars",
                                 "auto_recognize_123chars"};
    const char16_t* const warnings[] = {u"文本内容至少需要2个汉字", u"文本内容至少需要3个汉字",
                                        u"文本内容至少要4个汉字", u"文本内容至少需要4个汉字",
                                        u"文本内容至少需要3个汉字"};
    for (std::size_t i = 0; i < tovalune::kCodingRules.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(tovalune::kCodingRules[i].operationName, names[i]);
        EXPECT_EQ(QStringView(tovalune::kCodingRules[i].tooFewWarning), QStringView(warnings[i]));
    }
}

TEST(CodingRule, EmptyFirstKeyDescriptionNamesTheCharacter)
{
    const QString description = tovalune::emptyFirstKeyDescription(U'八');
    EXPECT_TRUE(description.contains(u"'八'"_s)) << description.toStdString();
    EXPECT_TRUE(tovalune::emptyFirstKeyDescription(0x20000).contains(u"'\U00020000'"_s));
}

TEST(CodingRuleInstalled, RealWordsFromTheShippedTable)
{
    const WubiTable table =
        tovalune::readWubiTable(QStringLiteral(TOVALUNE_SOURCE_DIR "/resources/wubi86.txt"));
    // Full codes in the file: 中 khk, 文 yygy, 你 wqiy, 好 vbg, 世 anv, 界 lwjj.
    const struct {
        const char* rule;
        const char16_t* text;
        const char16_t* code;
    } cases[] = {
        {"auto_recognize_2chars", u"中文", u"khyy"},
        {"auto_recognize_3chars", u"你好世界", u"wqvban"},
        {"auto_recognize_4chars", u"你好世界", u"wqvbanlw"},
        {"auto_recognize_4chars_first", u"你好，世界！", u"wval"},
        {"auto_recognize_123chars", u"你好世界", u"wvbanv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " on " + QString::fromUtf16(c.text).toStdString());
        const CodingResult result = tovalune::applyCodingRule(rule(c.rule), c.text, table);
        ASSERT_EQ(result.stop, CodingStop::None);
        EXPECT_EQ(result.code, QStringView(c.code));
    }
}
