// macOS text replacements: the system's export read, documents that are not one refused
// with the place, entity declarations refused unexpanded, and the table written and
// merged back.

#include "editor/format_text.h"
#include "phrases/merge_review.h"
#include "phrases/text_replacements.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tovalune;

namespace {

const QString kDocType = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"_s;

// Each entry takes six lines, plus one for each line break in the phrase, and the line numbers
// expected below rest on this. The texts are put in without escaping, so a caller writes &amp;
// itself and can also put in broken markup. Both are filled in by one arg call, so a %2 inside a
// phrase would stay as it is.
QString entry(const QString& shortcut, const QString& phrase)
{
    return u"\t<dict>\n\t\t<key>phrase</key>\n\t\t<string>%1</string>\n"
           "\t\t<key>shortcut</key>\n\t\t<string>%2</string>\n\t</dict>\n"_s.arg(phrase, shortcut);
}

QString plist(const QString& body)
{
    return kDocType + u"<plist version=\"1.0\">\n<array>\n"_s + body + u"</array>\n</plist>\n"_s;
}

// Entries read before a fault are kept beside the problem, since a document can give both.
struct Read {
    QList<IncomingEntry> entries;
    QString problem;
};

// Reads in the smallest steps, so the cursor has to carry the place, the count per code and the
// problem from one call to the next.
Read read(const QString& text)
{
    Read r;
    ReadCursor cursor;
    // One entry per call, as a window's steps would take them.
    int calls = 0;
    // The limit on calls turns a reader that never finishes into a failed check below instead of a
    // hang.
    while (!cursor.done && calls++ < 1000)
        readTextReplacements(text, cursor, 1, r.entries);
    EXPECT_TRUE(cursor.done);
    r.problem = cursor.problem;
    return r;
}

ReviewRules rules()
{
    ReviewRules r;
    r.mode = CleanupMode::KeepAllEntries;
    r.formatLines = [](QStringView text) { return format_text(text, 1); };
    return r;
}

// Runs a whole review in steps of two, so that even short sources need several; step returns true
// once the work is finished.
MergeReview reviewed(const QString& source, const PhraseLines& table = {})
{
    MergeReview review(table, rules());
    review.start(source, SourceFormat::TextReplacements);
    while (!review.step(2)) {
    }
    return review;
}

} // namespace

// Beyond plain entries, the export holds an escaped ampersand, a character reference beyond the
// 16-bit range, a phrase of two lines, and a dictionary with an unknown key and a value that is
// not a string, which is passed over without losing the entry.
TEST(TextReplacements, ReadsTheSystemsExport)
{
    const QString text = plist(entry(u"omw"_s, u"On my way!"_s) + entry(u"Zg"_s, u"中国"_s) +
                               entry(u"zg"_s, u"中&amp;国 &#x1F600;"_s) +
                               entry(u"2day"_s, u"今天"_s) + entry(u"dz"_s, u"地址\n第二行"_s) +
                               u"\t<dict>\n\t\t<key>phrase</key>\n\t\t<string>丙</string>\n"
                               "\t\t<key>other</key>\n\t\t<integer>3</integer>\n"
                               "\t\t<key>shortcut</key>\n\t\t<string>bt</string>\n\t</dict>\n"_s);
    EXPECT_EQ(guessSourceFormat(text), SourceFormat::TextReplacements);
    const Read r = read(text);
    EXPECT_EQ(r.problem, QString());
    // Text, code, order and source line. Zg and zg keep their spelling but are counted as one
    // code, so zg gets order 2. Lines go up by six, starting from 5, until the two-line phrase of
    // dz pushes the last entry from 35 to 36.
    const QList<std::tuple<QString, QString, int, qsizetype>> expected = {
        {u"On my way!"_s, u"omw"_s, 1, 5},   {u"中国"_s, u"Zg"_s, 1, 11},
        {u"中&国 😀"_s, u"zg"_s, 2, 17},      {u"今天"_s, u"2day"_s, 1, 23},
        {u"地址\n第二行"_s, u"dz"_s, 1, 29}, {u"丙"_s, u"bt"_s, 1, 36},
    };
    ASSERT_EQ(r.entries.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& [text, code, order, line] = expected[i];
        EXPECT_EQ(r.entries[i].text, text);
        EXPECT_EQ(r.entries[i].code, code);
        EXPECT_EQ(r.entries[i].order, order);
        EXPECT_EQ(r.entries[i].sourceLine, line);
        EXPECT_TRUE(r.entries[i].codeMustBeLetters);
    }
}

// The row starts unticked with its reason shown, yet its code can be edited. Each setCode judges
// the row afresh, so a valid code makes it New and ticked, and an invalid one takes both back.
TEST(TextReplacements, AShortcutOfNotOnlyLettersIsUnsupportedUntilGivenACode)
{
    MergeReview review = reviewed(plist(entry(u"2day"_s, u"今天"_s) + entry(u"jt"_s, u"今天"_s)));
    ASSERT_EQ(review.rows().size(), 2u);
    // This reference serves only the checks made before the first edit; after setCode the row is
    // fetched from rows() again.
    const ReviewRow& row = review.rows()[0];
    EXPECT_EQ(row.status, ReviewStatus::Unsupported);
    EXPECT_EQ(row.code, u"2day"_s);
    EXPECT_EQ(row.reason, u"「2day」不全是字母，Rime 的编码只用字母；可改成字母编码"_s);
    EXPECT_FALSE(row.ticked);
    EXPECT_TRUE(MergeReview::canEditCode(row));
    review.setCode(0, u"ds"_s);
    EXPECT_EQ(review.rows()[0].status, ReviewStatus::New);
    EXPECT_TRUE(review.rows()[0].ticked);
    // Still only letters after an edit.
    review.setCode(0, u"d s"_s);
    EXPECT_EQ(review.rows()[0].status, ReviewStatus::Unsupported);
    EXPECT_FALSE(review.rows()[0].ticked);
    review.setCode(0, u"ds"_s);
    // The same text under two codes gives two lines, as the review keeps all entries.
    EXPECT_EQ(review.linesToAdd(), (std::vector<std::string>{"今天\tds\t3\n", "今天\tjt\t3\n"}));
}

// Each bad document: what was read before the fault, and a message naming the place.
TEST(TextReplacements, RefusesDocumentsThatAreNotATextReplacementList)
{
    const QString billionLaughs =
        u"<?xml version=\"1.0\"?>\n<!DOCTYPE plist [\n <!ENTITY a \"aaaaaaaaaa\">\n"
        " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
        " <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
        " <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
        " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
        " <!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
        " <!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n"
        "]>\n<plist version=\"1.0\"><array><dict><key>phrase</key><string>&h;</string>"
        "<key>shortcut</key><string>lol</string></dict></array></plist>\n"_s;
    const struct {
        const char* name;
        QString text;
        qsizetype entries;
        const char16_t* problem;
    } cases[] = {
        {"a settings plist", kDocType + u"<plist version=\"1.0\">\n<dict>\n</dict>\n</plist>\n"_s,
         0, u"不是 macOS 文本替换文件：第 4 行：<plist> 里是 <dict>"},
        {"another XML document", u"<?xml version=\"1.0\"?>\n<html><body/></html>\n"_s, 0,
         u"根元素是 <html>"},
        {"a list of strings", plist(entry(u"a"_s, u"甲"_s) + u"<string>x</string>\n"_s), 1,
         u"第 11 行：列表里是 <string>"},
        {"dictionaries of something else",
         plist(u"<dict><key>name</key><string>x</string></dict>\n"_s), 0,
         u"第 5 行的 <dict> 没有 shortcut 和 phrase"},
        {"cut off", plist(entry(u"a"_s, u"甲"_s) + entry(u"b"_s, u"乙"_s)).first(320), 1,
         u"文本替换文件第 13 行第 19 列有错"},
        {"an undeclared entity", plist(entry(u"a"_s, u"&lol;"_s)), 0,
         u"第 7 行：未声明的实体 &lol;"},
        {"entity expansion", billionLaughs, 0, u"第 11 行的文档类型声明（DOCTYPE）带有自己的声明"},
        {"an external entity",
         u"<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
         "<plist><array><dict><key>phrase</key><string>&x;</string><key>shortcut</key>"
         "<string>x</string></dict></array></plist>"_s,
         0, u"第 2 行"},
        {"a parameter entity",
         u"<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY % p \"<!ENTITY y 'yy'>\"> %p;]>\n"
         "<plist><array/></plist>"_s,
         0, u"第 2 行"},
        {"empty", QString(), 0, u"文本替换文件第 1 行"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = read(c.text);
        EXPECT_EQ(r.entries.size(), c.entries);
        EXPECT_TRUE(r.problem.contains(QString::fromUtf16(c.problem))) << r.problem.toStdString();
        // An expanded entity would show up here as a very long text, even if the problem were
        // reported correctly.
        for (const IncomingEntry& e : r.entries)
            EXPECT_LT(e.text.size(), 100);
    }
}

// The table has a shared code, a line separator inside a text, all the characters XML escapes, a
// line without a weight, a control character and a comment.
TEST(TextReplacements, WritesTheTableAndReadsItBackAsTheSameEntries)
{
    const PhraseLines table = {
        "甲\tab\t3\n",    "乙\tab\t10\n", "多行\u2029第二行\tml\t3\n",
        "<&>\"'\tx\t3\n", "无权重\tnw\n", "控制\x01字符\tkz\t3\n",
        "# 注释\n",
    };
    const ExportedFile file = renderTextReplacements(table);
    // Of seven lines five are written. The control character can't be stored in XML, so its line
    // is reported in leftOut; the comment is not a phrase and is dropped without a report.
    EXPECT_EQ(file.entries, 5);
    EXPECT_EQ(file.leftOut, QStringList{u"kz「控制\x01字符」：含有 XML 不能保存的控制字符"_s});
    const QString text = QString::fromUtf8(file.bytes);
    EXPECT_TRUE(text.startsWith(kDocType)) << file.bytes.toStdString();
    EXPECT_EQ(guessSourceFormat(text), SourceFormat::TextReplacements);

    // Merged back into an empty table and exported again: the same entries, each code's
    // texts in the same order.
    const MergeReview review = reviewed(text);
    EXPECT_EQ(review.sourceProblem(), QString());
    PhraseLines merged;
    for (const std::string& line : review.linesToAdd())
        merged.append(line);
    // Position 5 is the line with the control character, which the first export left out. The
    // comment may stay, as it is not written either.
    PhraseLines expected = table;
    expected.removeAt(5);
    // The exports are compared and not the lines, because weights given on the way back may differ
    // from the table's own, so long as the order within each code holds.
    EXPECT_EQ(renderTextReplacements(merged).bytes, renderTextReplacements(expected).bytes);
}

// The parser's faults are told in Chinese, its own English words after them.
TEST(TextReplacements, NamesXmlFaultsInChinese)
{
    // The second case changes the closing tag of the last <string> and drops the </dict> after it.
    // The cut at 150 characters falls inside the opening <plist> tag, as the two lines before it
    // take 142.
    const struct {
        const char* name;
        QString text;
        const char16_t* reason;
    } cases[] = {
        {"a character reference XML cannot hold", plist(entry(u"a"_s, u"&#0;"_s)),
         u"无效的字符引用"},
        {"tags that do not match",
         plist(entry(u"a"_s, u"甲"_s)).replace(u"</string>\n\t</dict>"_s, u"</strin>"_s),
         u"开始标签与结束标签不配对"},
        {"cut off", plist(entry(u"a"_s, u"甲"_s)).first(150), u"文件在 XML 文档结束之前就断了"},
        {"a control character", plist(entry(u"a"_s, u"甲\u0001"_s)), u"出现了不该出现的字符"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString problem = read(c.text).problem;
        const QString marker = u"读到这里为止："_s;
        // Must hold before the text is cut below, since indexOf would give -1 for a missing marker
        // and the slice would start at the wrong place.
        ASSERT_TRUE(problem.contains(marker)) << problem.toStdString();
        // The Chinese reason has to stand directly after the marker, so a message that led with
        // the parser's English words would fail even if the reason came later.
        EXPECT_TRUE(problem.sliced(problem.indexOf(marker) + marker.size())
                        .startsWith(QString::fromUtf16(c.reason)))
            << problem.toStdString();
    }
}
