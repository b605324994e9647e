/*
 * Checks how a code table file becomes a map from a single CJK character to its code, and how the
 * same file also yields words looked up by code. Small files are written to a temporary folder,
 * read back, and the result compared as a whole map, so an extra entry fails as surely as a
 * missing one. Bytes that are not UTF-8 and paths that cannot be read must end in a Failure. The
 * table shipped in the source tree is read too, and the picking of CJK characters from free text
 * is tested on its own.
 */
#include "base/failure.h"
#include "support/temp_dir.h"
#include "wubi/wubi_dictionary.h"
#include "wubi/wubi_table.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace Qt::StringLiterals;
using tovalune::Failure;
using tovalune::WubiTable;
using tovalune::testing::TempDir;

namespace {

using Entries = std::map<char32_t, QString>;

// Copies the table into an ordered map, so the comparison does not depend on the order in which
// the table is iterated and gtest compares plain values.
Entries entriesOf(const WubiTable& table)
{
    Entries entries;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        entries.emplace(it.key(), it.value());
    return entries;
}

// An empty expected map means that the read succeeds and finds no entry; reads that must fail are
// tested separately.
struct LoadCase {
    const char* name;
    QByteArray bytes;
    Entries expected;
};

} // namespace

TEST(WubiTableLoad, LineRules)
{
    // The line is trimmed first, then cut at TABs, and needs a one-character first field within
    // U+4E00 to U+9FFF plus a second field. So "中\t" shrinks to one field and is skipped, while
    // "中\t\t5" keeps an empty code. The escaped bytes in the range cases include the direct
    // neighbours U+4DFF and U+A000. A byte-order mark or a # joined to the character makes the
    // first field longer than one character, which is why those lines drop out.
    const LoadCase cases[] = {
        {"later full code wins", "中\tk\n中\tkhk\n", {{U'中', u"khk"_s}}},
        {"later simple code wins", "中\tkhk\n中\tk\n", {{U'中', u"k"_s}}},
        {"extra fields ignored", "中\tkhk\t2720000000\tkh\n", {{U'中', u"khk"_s}}},
        {"empty code between two tabs",
         "中\t\t5\n文\tyygy\n",
         {{U'中', QString()}, {U'文', u"yygy"_s}}},
        {"trailing tab leaves one field", "中\t\n文\tyygy\n", {{U'文', u"yygy"_s}}},
        {"spaces around character and code",
         "  中\tkhk  \r\n\u3000文\tyygy\u3000\n",
         {{U'中', u"khk"_s}, {U'文', u"yygy"_s}}},
        {"spaces inside a code followed by a field kept",
         "中\t kh k \t1\n",
         {{U'中', u" kh k "_s}}},
        {"phrases, letters, punctuation skipped",
         "中文\tkhyy\na\tx\n，\tx\n中\tkhk\n",
         {{U'中', u"khk"_s}}},
        {"range ends included",
         "一\tggll\n\xE9\xBF\xBF\tz\n",
         {{U'一', u"ggll"_s}, {0x9FFF, u"z"_s}}},
        {"outside the CJK range skipped",
         "\xE3\x80\x87\tllll\n\xE3\x90\x80\tx\n\xE4\xB7\xBF\tx\n\xEA\x80\x80\tx\n\xF0\xA0\x80\x80\t"
         "x\n文\tyygy\n",
         {{U'文', u"yygy"_s}}},
        {"byte-order mark hides the first line",
         "\xEF\xBB\xBF中\tkhk\n文\tyygy\n",
         {{U'文', u"yygy"_s}}},
        {"comment lines skipped", "# 中\tkhk\n#中\tkhk\n文\tyygy\n", {{U'文', u"yygy"_s}}},
        {"blank and whitespace-only lines", "\n \t \n\u3000\n文\tyygy", {{U'文', u"yygy"_s}}},
        {"CR-only line ends",
         "中\tk\r中\tkhk\r\r文\tyygy\r",
         {{U'中', u"khk"_s}, {U'文', u"yygy"_s}}},
        {"empty file", "", {}},
        {"comments only", "# Rime dictionary\n---\nname: wubi86\n", {}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.write(QStringLiteral("wubi86.txt"), c.bytes);
        EXPECT_EQ(entriesOf(tovalune::readWubiTable(path)), c.expected);
    }
}

TEST(WubiTableLoad, InvalidUtf8NamesTheLine)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char16_t* line;
    } cases[] = {
        {"stray byte on the last line", "中\tkhk\n文\tyygy\n界\tlw\xFFj", u"第 3 行"},
        {"truncated sequence, CR LF ends", "中\tkhk\r\n\xE4\xB8\r\n文\tyygy\r\n", u"第 2 行"},
        {"CR-only ends", "中\tkhk\r文\tyygy\r\r\xC0\x80\r", u"第 4 行"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.write(QStringLiteral("wubi86.txt"), c.bytes);
        try {
            // Only a Failure is caught here; an exception of another type leaves the test body and
            // gtest reports it as a failure.
            tovalune::readWubiTable(path);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_TRUE(failure.description().contains(QStringView(c.line)))
                << failure.description().toStdString();
            EXPECT_TRUE(failure.description().contains(u"UTF-8"_s));
        }
    }
}

TEST(WubiTableLoad, UnreadablePathsFail)
{
    TempDir dir;
    EXPECT_THROW(tovalune::readWubiTable(dir.path(QStringLiteral("missing.txt"))), Failure);
    // The folder itself: a directory is not a code table.
    EXPECT_THROW(tovalune::readWubiTable(dir.path(QString())), Failure);
}

TEST(WubiTableValidChars, PicksCjkCharactersInTextOrder)
{
    // The count limits how many characters are returned, not how much text is scanned, and repeats
    // use it up: "中中文中" with 3 gives 中, 中, 文. Text with too few matches gives a shorter list, as
    // when 4 are asked for and 3 found.
    struct Case {
        const char16_t* text;
        qsizetype count;
        std::vector<char32_t> expected;
    } cases[] = {
        {u"ab中1文字", 2, {U'中', U'文'}},
        {u"ab中1文字", 4, {U'中', U'文', U'字'}},
        {u"中中文中", 3, {U'中', U'中', U'文'}},
        {u"\U00020000〇\u3400中，\n\u2029Ａ文", 2, {U'中', U'文'}},
        {u"hello, 123 〇", 2, {}},
        {u"", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        const QList<char32_t> found = tovalune::get_valid_chars(QStringView(c.text), c.count);
        EXPECT_EQ(std::vector<char32_t>(found.cbegin(), found.cend()), c.expected);
    }
}

TEST(WubiTableInstalled, RealCharactersCarryTheirFullCodes)
{
    const WubiTable table =
        tovalune::readWubiTable(QStringLiteral(TOVALUNE_SOURCE_DIR "/resources/wubi86.txt"));
    // Simple codes come first in the file; the last line of each character holds its
    // full code.
    const Entries expected = {
        {U'中', u"khk"_s}, {U'文', u"yygy"_s}, {U'你', u"wqiy"_s},
        {U'好', u"vbg"_s}, {U'世', u"anv"_s},  {U'界', u"lwjj"_s},
    };
    for (const auto& [character, code] : expected) {
        SCOPED_TRACE(QString::fromUcs4(&character, 1).toStdString());
        // Checked before value(), which would return an empty code for an absent character and
        // hide the real cause.
        ASSERT_TRUE(table.contains(character));
        EXPECT_EQ(table.value(character), code);
    }
    // The range U+4E00 to U+9FFF has 20992 code points, so at most 991 of them may lack an entry.
    // A read that stopped early would fall below this.
    EXPECT_GT(table.size(), 20000);
}

// The coding rules and the preview's words come from one read of the file, each by its
// own reading of the lines: a character line gives both, a phrase line only words, and
// a space before a character stays in its word but not in the rules' character.
TEST(WubiDictionary, OneReadGivesTheCodesAndTheWords)
{
    const TempDir dir;
    // 中 appears twice to show the difference between the two readings: the codes keep only the
    // later khk, while the words count both lines.
    const QString path = dir.write(u"wubi86.txt"_s, "# words\n中\tk\n中国\tkhlg\t9\r\n"
                                                    " 国\tl \n中\tkhk\t5\n");
    tovalune::WubiDictionary dictionary = tovalune::WubiDictionary::read(path);
    EXPECT_EQ(entriesOf(dictionary.codes()), (Entries{{U'中', u"khk"_s}, {U'国', u"l"_s}}));
    // The words exist but are empty until indexWords() has run, so a caller can use the pointer
    // before then.
    EXPECT_EQ(dictionary.words()->size(), 0);

    dictionary.indexWords();
    const std::shared_ptr<const tovalune::WubiCodeWords> words = dictionary.words();
    // Four lines follow the comment line, which has no TAB and adds no word: k, khlg, l and khk.
    EXPECT_EQ(words->size(), 4);
    EXPECT_EQ(words->wordsFor("khlg"), QStringList{u"中国"_s});
    EXPECT_EQ(words->wordsFor("khk"), QStringList{u"中"_s});
    // The space after the code in the file is gone, so the lookup is by "l", while the word keeps
    // its leading space.
    EXPECT_EQ(words->wordsFor("l"), QStringList{u" 国"_s});
    // The codes stay when the words take over the file's bytes.
    EXPECT_EQ(dictionary.codes().value(U'中'), u"khk"_s);
}

TEST(WubiDictionary, AFileThatCannotBeReadIsAFailure)
{
    const TempDir dir;
    EXPECT_THROW(tovalune::WubiDictionary::read(dir.path(u"missing.txt"_s)), Failure);
    // The first line is valid, yet one bad line fails the whole read; no partial dictionary comes
    // back.
    const QString invalid = dir.write(u"wubi86.txt"_s, "中\tkhk\n\xff\tq\n");
    EXPECT_THROW(tovalune::WubiDictionary::read(invalid), Failure);
}
