#include "base/atomic_file.h"
#include "base/text_lines.h"
#include "base/unicode_text.h"
#include "wubi/standard_code.h"
#include "wubi/wubi_table.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tovalune::standardWordCode;
using tovalune::WubiTable;

namespace {

WubiTable fixtureTable()
{
    return {
        {U'一', u"abcd"_s}, {U'二', u"efgh"_s}, {U'三', u"ijkl"_s}, {U'四', u"mnop"_s},
        {U'五', u"qrst"_s}, {U'六', u"u"_s},    {U'七', QString()},
    };
}

struct WordCase {
    const char16_t* word;
    std::optional<QString> code;
    char32_t missing = 0;
};

} // namespace

TEST(StandardWordCode, TakesTheKeysOfEachLength)
{
    const WordCase cases[] = {
        {u"一", u"abcd"_s},
        {u"一二", u"abef"_s},
        {u"一二三", u"aeij"_s},
        {u"一二三四", u"aeim"_s},
        // Four and more: the last character, not the fourth.
        {u"一二三四五", u"aeiq"_s},
        {u"五四三二一", u"qmia"_s},
        // A one-key code gives its one key where two are asked for.
        {u"六一", u"uab"_s},
        {u"一二六", u"aeu"_s},
        // Repeated characters are taken at each position.
        {u"一一", u"abab"_s},
        // Whitespace around the word does not count; inside it, it is a character.
        {u" \u3000一二\t", u"abef"_s},
        {u"一 二", std::nullopt, U' '},
        // A character the table lacks, or whose code is empty, gives no code.
        {u"一甲", std::nullopt, U'甲'},
        {u"AA制", std::nullopt, U'A'},
        {u"一七", std::nullopt, U'七'},
        {u"", std::nullopt, 0},
    };
    const WubiTable table = fixtureTable();
    for (const WordCase& c : cases) {
        const auto result = standardWordCode(QStringView(c.word), table);
        EXPECT_EQ(result.code, c.code) << QString::fromUtf16(c.word).toStdString();
        EXPECT_EQ(result.missing, c.missing) << QString::fromUtf16(c.word).toStdString();
    }
}

// The rule against Rime's own Wubi-86 dictionary: the characters' codes come from the
// dictionary itself, and every word of two characters or more is coded and compared with
// the code the dictionary gives it.
TEST(StandardWordCode, AgreesWithRimesWubiDictionary)
{
    const QString path = u"/usr/share/rime-data/wubi86.dict.yaml"_s;
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "needs " << path.toStdString() << " (Debian package rime-data-wubi)";
    const QByteArray bytes = tovalune::readWholeFile(path);
    const WubiTable table = tovalune::parseWubiTable(bytes);
    qsizetype words = 0;
    qsizetype agreeing = 0;
    bool inBody = false;
    tovalune::text::forEachLine(
        std::string_view(bytes.data(), bytes.size()), [&](std::string_view line, bool) {
            if (!inBody) {
                inBody = line == "...";
                return true;
            }
            if (line.empty() || line.front() == '#')
                return true;
            const auto fields = tovalune::text::splitAtTab(tovalune::text::trimmed(line));
            if (fields.size() < 2)
                return true;
            const QString word = tovalune::text::fromUtf8(fields[0]);
            if (tovalune::text::codePointCount(word) < 2)
                return true;
            ++words;
            if (standardWordCode(word, table).code == tovalune::text::fromUtf8(fields[1]))
                ++agreeing;
            return true;
        });
    std::cout << "standard word code agrees on " << agreeing << " of " << words
              << " words of the dictionary\n";
    // Measured on rime-data-wubi 0.7 (Debian 12): the words it lists under a code
    // other than their standard one, and the few holding Latin letters, are the rest.
    EXPECT_GE(agreeing, 61172);
    EXPECT_GE(words, 61000);
}
