/*
 * Checks how the text of a phrase source becomes a list of entries, and how its format is guessed
 * from the content alone. Tables of cases go through one checker that reads each source twice, in
 * one go and one line per step, and both must give the same entries. In the stepped reading a
 * cursor carries the position from call to call while the entries are appended to one list. The
 * last test does the same with a phrase far longer than a step.
 */
#include "phrases/phrase_source.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tovalune;

namespace {

IncomingEntry entry(const QString& text, const QString& code, qsizetype line,
                    std::optional<int> order = std::nullopt, const QString& weight = {},
                    SourceState state = SourceState::Usable)
{
    return {text, code, order, weight, state, line};
}

struct ReaderCase {
    const char* name;
    QString source;
    QList<IncomingEntry> entries;
};

void checkCases(const std::vector<ReaderCase>& cases, SourceFormat format)
{
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readSource(c.source, format), c.entries);
        // Read one line per step, as the window reads a long source: the same entries.
        QList<IncomingEntry> stepped;
        // The same cursor must serve all steps of one source; a fresh one would start again at the
        // top.
        ReadCursor cursor;
        int steps = 0;
        // The limit ends the loop if a reader fails to set done; the sources here have far fewer
        // lines.
        while (!cursor.done && steps++ < 1000)
            readerFor(format)(c.source, cursor, 1, stepped);
        EXPECT_EQ(stepped, c.entries);
    }
}

} // namespace

TEST(CustomPhraseReader, ReadsEveryShapeOfTheFormat)
{
    const std::vector<ReaderCase> cases = {
        {"plain entries and comments",
         u"; 注释\n# 另一种注释\n\nzg,1=中国\r\nzg,2=中国人\n"_s,
         {entry(u"中国"_s, u"zg"_s, 4, 1), entry(u"中国人"_s, u"zg"_s, 5, 2)}},
        {"a value keeps its inner spaces and commas",
         u"dz,1=北京市 海淀区,中关村"_s,
         {entry(u"北京市 海淀区,中关村"_s, u"dz"_s, 1, 1)}},
        {"multi-line phrase up to the next entry line, blank lines around it dropped",
         u"sig,1=\n\n张三\n  电话 123\n\nab,2=x\n"_s,
         {entry(u"张三\n  电话 123"_s, u"sig"_s, 1, 1), entry(u"x"_s, u"ab"_s, 6, 2)}},
        {"multi-line phrase at the end of the file",
         u"sig,1=\n甲\n乙"_s,
         {entry(u"甲\n乙"_s, u"sig"_s, 1, 1)}},
        {"quoted value with escapes",
         u"q,1=\"a\\nb \\\\ \\\"c\\\" \\t\""_s,
         {entry(u"a\nb \\ \"c\" \\t"_s, u"q"_s, 1, 1)}},
        {"switched off and computed",
         u"off,-1=停用\nrq,1=#$year年$month月$day日\nq,1=\"#不是计算\""_s,
         {entry(u"停用"_s, u"off"_s, 1, -1, {}, SourceState::SwitchedOff),
          entry(u"#$year年$month月$day日"_s, u"rq"_s, 2, 1, {}, SourceState::Computed),
          entry(u"#不是计算"_s, u"q"_s, 3, 1)}},
        {"codes with capitals, digits and punctuation are kept",
         u"Ab1.,3=甲"_s,
         {entry(u"甲"_s, u"Ab1."_s, 1, 3)}},
        {"broken lines are listed, not dropped",
         u"no equals here\n,1=x\nab,x=y\nab,99999999999=y\nab,1=\n"_s,
         {entry(u"no equals here"_s, {}, 1, {}, {}, SourceState::Unreadable),
          entry(u",1=x"_s, {}, 2, {}, {}, SourceState::Unreadable),
          entry(u"ab,x=y"_s, {}, 3, {}, {}, SourceState::Unreadable),
          entry(u"ab,99999999999=y"_s, {}, 4, {}, {}, SourceState::Unreadable),
          entry(u"ab,1="_s, {}, 5, {}, {}, SourceState::Unreadable)}},
    };
    checkCases(cases, SourceFormat::CustomPhrase);
}

TEST(RimeTableReader, ReadsTablesAndDictionaries)
{
    const std::vector<ReaderCase> cases = {
        {"phrase table with its header",
         u"# Rime table\n#@/db_type\ttabledb\n甲\tab\t3\r\n乙\tcd\n\n丙\n"_s,
         {entry(u"甲"_s, u"ab"_s, 3, {}, u"3"_s), entry(u"乙"_s, u"cd"_s, 4),
          entry(u"丙"_s, {}, 6)}},
        {"dictionary from its ... line, columns honoured",
         u"# comment\n---\nname: x\ncolumns:\n  - code\n  - text\n  - weight\n...\n"
         "ab\t甲\t10\n# c\ncd\t乙\n"_s,
         {entry(u"甲"_s, u"ab"_s, 9, {}, u"10"_s), entry(u"乙"_s, u"cd"_s, 11)}},
        {"flow-style columns without a code column",
         u"---\ncolumns: [text, weight]\n...\n甲\t5\n"_s,
         {entry(u"甲"_s, {}, 4, {}, u"5"_s)}},
        {"a YAML header that never ends is read as lines",
         u"---\n甲\tab\n"_s,
         {entry(u"---"_s, {}, 1), entry(u"甲"_s, u"ab"_s, 2)}},
        {"a line without its text column is listed",
         u"---\ncolumns:\n  - code\n  - text\n...\nab\n"_s,
         {entry(u"ab"_s, {}, 6, {}, {}, SourceState::Unreadable)}},
    };
    checkCases(cases, SourceFormat::RimeTable);
}

TEST(WordListReader, OnePhrasePerLine)
{
    checkCases(
        {{"words trimmed, blank lines skipped",
          u"中国\n\n  人民 \r\n一二三四五"_s,
          {entry(u"中国"_s, {}, 1), entry(u"人民"_s, {}, 3), entry(u"一二三四五"_s, {}, 4)}}},
        SourceFormat::WordList);
}

TEST(SourceFormatGuess, RecognisesTheFormatFromTheContent)
{
    // In the mostly multi-line case just two of five lines look like entries, so a simple majority
    // of lines would guess wrong.
    const struct {
        const char* name;
        QString text;
        std::optional<SourceFormat> format;
    } cases[] = {
        {"custom phrases", u"; c\nab,1=甲\ncd,2=乙\n"_s, SourceFormat::CustomPhrase},
        {"custom phrases, mostly multi-line", u"ab,1=\n甲\n乙\n丙\ncd,1=丁\n"_s,
         SourceFormat::CustomPhrase},
        {"Rime table", u"# Rime table\n甲\tab\t3\n乙\tcd\t3\n"_s, SourceFormat::RimeTable},
        {"Rime dictionary", u"# x\n---\nname: a\n...\n甲\tab\n"_s, SourceFormat::RimeTable},
        {"word list", u"中国\n人民\n"_s, SourceFormat::WordList},
        {"none: JSON", u"{\n  \"a\": 1\n}\n"_s, std::nullopt},
        {"none: empty", u"\n\n"_s, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(guessSourceFormat(c.text), c.format);
    }
}

// A multi-line phrase of a million lines must not make one step read them all: each call
// reads no more lines than it is given, and the steps add up to the same entry.
TEST(CustomPhraseReader, ReadsALongMultiLinePhraseInSteps)
{
    QString source = u"cx,1=\n"_s;
    for (int i = 0; i < 1000; ++i)
        source += u"第%1行\n"_s.arg(i);
    source += u"zz,1=末尾\n"_s;
    const QList<IncomingEntry> whole = readSource(source, SourceFormat::CustomPhrase);
    ASSERT_EQ(whole.size(), 2);
    // The 1000 lines are joined by 999 breaks; the one before the next entry line is dropped.
    EXPECT_EQ(whole[0].text.count(u'\n'), 999);

    QList<IncomingEntry> stepped;
    ReadCursor cursor;
    // With ten lines a call the phrase stays open over about a hundred calls, so its unfinished
    // text must survive between them.
    while (!cursor.done) {
        const qsizetype before = cursor.linesRead;
        readCustomPhrases(source, cursor, 10, stepped);
        // A fatal assert, so a reader that overruns its limit stops the test at once.
        ASSERT_LE(cursor.linesRead - before, 10);
    }
    EXPECT_EQ(stepped, whole);
}
