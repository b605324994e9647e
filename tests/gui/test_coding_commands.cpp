// The coding buttons and "添加本条所有键码" in the window: what they write into the
// editor, the boxes they show, and the lines, saves and log lines of adding all codes.
// The rules' own composition is tested in the core tests; here the window's side.

#include "window_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <string>
#include <vector>

namespace tovalune::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// Codes chosen so that every rule's result shows which keys it took: 甲乙丙丁 carry
// abcd, efgh, ijkl, mnop; 一二三 carry short codes; 空 has an empty code; 缺 is missing.
const QByteArray kCodingTable = QByteArrayLiteral("甲\tabcd\n"
                                                  "乙\tefgh\n"
                                                  "丙\tijkl\n"
                                                  "丁\tmnop\n"
                                                  "一\ta\n"
                                                  "二\tef\n"
                                                  "三\tij\n"
                                                  "空\t\tx\n");

// The one entry the phrase file starts with; it is the row being edited in most tests.
const QByteArray kExistingEntry = QByteArrayLiteral("旧\told\t1\r\n");
const std::string kExistingLine = "旧\told\t1\n";

class CodingWindowTest : public WindowTest {
protected:
    void startWithTable(const QByteArray& entries)
    {
        dir.write(QStringLiteral("wubi86.txt"), kCodingTable);
        startWith(entries);
    }

    // Every box shown, as "kind:text" with W for warnings and E for errors.
    std::vector<QString> shownMessages() const
    {
        std::vector<QString> shown;
        for (const FakeDialogs::Message& message : dialogs->messages) {
            const QChar kind = message.kind == MessageKind::Warning ? u'W'
                               : message.kind == MessageKind::Error ? u'E'
                                                                    : u'I';
            shown.push_back(QString(kind) + u':' + message.text);
        }
        return shown;
    }
};

std::vector<QString> warnings(const std::vector<const char16_t*>& texts)
{
    std::vector<QString> shown;
    for (const char16_t* text : texts)
        shown.push_back(u"W:"_s + QString::fromUtf16(text));
    return shown;
}

// ---------------------------------------------------------------------------------------
// The five coding buttons

using CodingCommandTest = CodingWindowTest;

TEST_F(CodingCommandTest, ButtonsFillTheEditorOrStopWithABox)
{
    startWithTable(kExistingEntry);
    doubleClickRow(0);
    ASSERT_EQ(window->edit_index(), std::optional<qsizetype>(0));
    const std::vector<std::string> phrasesBefore = phrases();
    const QString countBefore = countText();
    const QByteArray fileBefore = savedBytes();

    // `code` is what the code box holds afterwards (null: the typed "zz" stays); the
    // weight box then holds "3", or the typed "9" after a stop.
    const struct {
        const char* button;
        const char16_t* text;
        const char16_t* code;
        const char16_t* warning;               // the one warning box, if any
        const char16_t* errorNaming = nullptr; // the error box's character, if any
    } cases[] = {
        {"rule_2chars_button", u"甲乙", u"abef", nullptr},
        {"rule_3chars_button", u"x甲, 乙\n丙丁", u"abefij", nullptr},
        {"rule_4chars_first_button", u"甲乙丙丁", u"aeim", nullptr},
        {"rule_4chars_button", u"\u3000甲乙丙丁甲 ", u"abefijmn", nullptr},
        {"rule_123chars_button", u"甲乙丙丁", u"aefijk", nullptr},
        {"rule_2chars_button", u"一乙", u"aef", nullptr},
        {"rule_2chars_button", u"甲甲", u"abab", nullptr},
        // Empty codes at first-two and first-three positions contribute nothing.
        {"rule_123chars_button", u"乙空丙", u"eijk", nullptr},
        {"rule_2chars_button", u"空空", u"", nullptr},
        {"rule_2chars_button", u" \u3000\n\t", nullptr, u"请先输入文本内容！"},
        {"rule_2chars_button", u"甲", nullptr, u"文本内容至少需要2个汉字"},
        {"rule_3chars_button", u"甲乙", nullptr, u"文本内容至少需要3个汉字"},
        {"rule_4chars_first_button", u"甲乙丙", nullptr, u"文本内容至少要4个汉字"},
        {"rule_4chars_button", u"甲乙丙", nullptr, u"文本内容至少需要4个汉字"},
        {"rule_123chars_button", u"latin 12", nullptr, u"文本内容至少需要3个汉字"},
        {"rule_4chars_button", u"甲缺乙无", nullptr, u"未找到字符 '缺' 的五笔编码！"},
        // An empty code where a first key is taken stops with the error box.
        {"rule_4chars_first_button", u"甲乙空丁", nullptr, nullptr, u"空"},
        {"rule_123chars_button", u"空乙丙", nullptr, nullptr, u"空"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + QString::fromUtf16(c.text).toStdString());
        dialogs->messages.clear();
        const QString text = QString::fromUtf16(c.text);
        fillEditor(text, u"zz"_s, u"9"_s);
        const QString logBefore = logText();

        click(c.button);

        if (c.code) {
            EXPECT_TRUE(dialogs->messages.empty());
            expectEditor(text, QString::fromUtf16(c.code), u"3"_s);
        } else if (c.warning) {
            EXPECT_EQ(shownMessages(), warnings({c.warning}));
            expectEditor(text, u"zz"_s, u"9"_s);
        } else {
            ASSERT_EQ(dialogs->messages.size(), 1u);
            EXPECT_EQ(dialogs->messages[0].kind, MessageKind::Error);
            EXPECT_TRUE(dialogs->messages[0].text.startsWith(u"自动识别失败："_s))
                << dialogs->messages[0].text.toStdString();
            EXPECT_TRUE(dialogs->messages[0].text.contains(QString::fromUtf16(c.errorNaming)));
            expectEditor(text, u"zz"_s, u"9"_s);
        }
        // A rule only fills the editor.
        EXPECT_EQ(phrases(), phrasesBefore);
        EXPECT_EQ(window->edit_index(), std::optional<qsizetype>(0));
        EXPECT_EQ(countText(), countBefore);
        EXPECT_EQ(logText(), logBefore);
    }
    EXPECT_EQ(savedBytes(), fileBefore);
    EXPECT_EQ(dialogs->saveFileCalls, 0);
}

// ---------------------------------------------------------------------------------------
// Adding all codes

using AddAllCodesTest = CodingWindowTest;

TEST_F(AddAllCodesTest, AddsOneLinePerRuleThatYieldsACode)
{
    const struct {
        const char16_t* text;
        std::vector<const char16_t*> warnings;
        const char16_t* formatted;      // the text field of the new lines
        std::vector<const char*> codes; // the codes the run adds, in order
        std::vector<const char*> saved; // the codes the save keeps
    } cases[] = {
        {u"甲乙丙丁",
         {},
         u"甲乙丙丁",
         {"abef", "abefij", "aeim", "abefijmn", "aefijk"},
         {"abef", "abefij", "aeim", "abefijmn", "aefijk"}},
        {u"甲乙", {}, u"甲乙", {"abef"}, {"abef"}},
        // L is 3: the two three-character rules run and find too few characters.
        {u"甲，乙",
         {u"文本内容至少需要3个汉字", u"文本内容至少需要3个汉字"},
         u"甲，乙",
         {"abef"},
         {"abef"}},
        {u"甲 乙",
         {u"文本内容至少需要3个汉字", u"文本内容至少需要3个汉字"},
         u"甲 乙",
         {"abef"},
         {"abef"}},
        {u"甲x乙",
         {u"文本内容至少需要3个汉字", u"文本内容至少需要3个汉字"},
         u"甲x乙",
         {"abef"},
         {"abef"}},
        {u"甲乙丙x",
         {u"文本内容至少要4个汉字", u"文本内容至少需要4个汉字"},
         u"甲乙丙x",
         {"abef", "abefij", "aefijk"},
         {"abef", "abefij", "aefijk"}},
        // L is 5: all five rules run; the number is left out of the text field.
        {u"甲乙 12",
         {u"文本内容至少需要3个汉字", u"文本内容至少要4个汉字", u"文本内容至少需要4个汉字",
          u"文本内容至少需要3个汉字"},
         u"甲乙",
         {"abef"},
         {"abef"}},
        // Rules 2 and 5 both give aefij: both are added, the save keeps one.
        {u"一二三", {}, u"一二三", {"aef", "aefij", "aefij"}, {"aef", "aefij"}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        startWithTable(kExistingEntry);
        doubleClickRow(0);
        // The typed code and weight must have no effect.
        fillEditor(text, u"zz"_s, u"9"_s);
        const qsizetype logStart = logText().size();

        click("add_all_codes_button");

        std::vector<QString> expectedWarnings;
        for (const char16_t* warning : c.warnings)
            expectedWarnings.push_back(u"W:"_s + QString::fromUtf16(warning));
        EXPECT_EQ(shownMessages(), expectedWarnings);

        const std::string field = QString::fromUtf16(c.formatted).toStdString();
        std::vector<std::string> expected{kExistingLine};
        QByteArray expectedFile = kHeader + "旧\told\t1\r\n";
        for (const char* code : c.saved) {
            expected.push_back(field + '\t' + code + "\t3\n");
            expectedFile += QByteArray::fromStdString(field + '\t' + code + "\t3\r\n");
        }
        EXPECT_EQ(phrases(), expected);
        EXPECT_EQ(savedBytes(), expectedFile);
        EXPECT_EQ(countText(), u"共 %1 条短语"_s.arg(expected.size()) + u"，不重复内容 2 条"_s);
        EXPECT_EQ(statusText(), u"✓"_s);
        expectEditor(QString(), QString(), QString());
        EXPECT_EQ(window->edit_index(), std::nullopt);
        EXPECT_TRUE(logText().mid(logStart).contains(
            u"为文本 '%1' 添加了 %2 种编码"_s.arg(text).arg(c.codes.size())))
            << logText().mid(logStart).toStdString();
    }
}

TEST_F(AddAllCodesTest, AddsNothingWhenNoRuleYieldsACode)
{
    const struct {
        const char16_t* text;
        std::vector<const char16_t*> warnings;
        const char16_t* mark;
    } cases[] = {
        // One character: no rule runs.
        {u"甲", {u"没有可添加的编码！"}, u"✗"},
        {u" \u3000\n", {u"请先输入文本内容！"}, u""},
        // A number alone formats to nothing, but the rules speak first: none of them
        // yields a code, so no line with an empty text is ever in question.
        {u"12", {u"文本内容至少需要2个汉字", u"没有可添加的编码！"}, u"✗"},
        {u"520 1",
         {u"文本内容至少需要2个汉字", u"文本内容至少需要3个汉字", u"文本内容至少要4个汉字",
          u"文本内容至少需要4个汉字", u"文本内容至少需要3个汉字", u"没有可添加的编码！"},
         u"✗"},
        // Each rule names the missing first character; the typed code is not added.
        {u"缺甲乙丙",
         {u"未找到字符 '缺' 的五笔编码！", u"未找到字符 '缺' 的五笔编码！",
          u"未找到字符 '缺' 的五笔编码！", u"未找到字符 '缺' 的五笔编码！",
          u"未找到字符 '缺' 的五笔编码！", u"没有可添加的编码！"},
         u"✗"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        startWithTable(kExistingEntry);
        doubleClickRow(0);
        fillEditor(text, u"zz"_s, u"9"_s);
        const QByteArray fileBefore = savedBytes();
        const QString countBefore = countText();
        const qsizetype logStart = logText().size();

        click("add_all_codes_button");

        EXPECT_EQ(shownMessages(), warnings(c.warnings));
        EXPECT_EQ(phrases(), std::vector<std::string>{kExistingLine});
        EXPECT_EQ(savedBytes(), fileBefore);
        EXPECT_EQ(countText(), countBefore);
        EXPECT_EQ(statusText(), QString::fromUtf16(c.mark));
        expectEditor(text, u"zz"_s, u"9"_s);
        EXPECT_EQ(window->edit_index(), std::optional<qsizetype>(0));
        EXPECT_EQ(logText().mid(logStart), QString());
        EXPECT_EQ(dialogs->saveFileCalls, 0);
    }
}

TEST_F(AddAllCodesTest, CancelledSaveAsKeepsTheNewLines)
{
    // No phrase file: nothing is current, so the save asks for a name.
    dir.write(QStringLiteral("wubi86.txt"), kCodingTable);
    start();
    ASSERT_FALSE(window->current_file_path().has_value());
    const QString typed = u"甲乙  丙丁"_s;
    fillEditor(u"\n"_s + typed + u" "_s, QString(), u"9"_s);

    click("add_all_codes_button");

    EXPECT_EQ(dialogs->saveFileCalls, 1);
    EXPECT_TRUE(dialogs->messages.empty());
    const std::vector<std::string> expected{
        "甲乙\u3000丙丁\tabef\t3\n",     "甲乙\u3000丙丁\tabefij\t3\n", "甲乙\u3000丙丁\taeim\t3\n",
        "甲乙\u3000丙丁\tabefijmn\t3\n", "甲乙\u3000丙丁\taefijk\t3\n",
    };
    EXPECT_EQ(phrases(), expected);
    EXPECT_EQ(listRows(phraseList()).size(), 5);
    EXPECT_EQ(listRows(phraseList()).constFirst(), u"甲乙\u3000丙丁\tabef\t3"_s);
    EXPECT_EQ(countText(), u"共 5 条短语 - 添加了 5 种编码"_s);
    EXPECT_EQ(statusText(), u"✓"_s);
    expectEditor(QString(), QString(), QString());
    // The log names the text as typed, before formatting.
    EXPECT_TRUE(logText().contains(u"为文本 '%1' 添加了 5 种编码"_s.arg(typed)))
        << logText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(phraseFile()));
}

// The refusal comes where the first line would be added, after the rule that yielded
// its code has filled the code and weight boxes.
TEST_F(AddAllCodesTest, RefusesATextThatFormatsToNothing)
{
    // A format mode outside 1 to 3 formats every text to nothing.
    dir.write(QStringLiteral("config.json"),
              QJsonDocument(QJsonObject{{u"format_mode"_s, 5}}).toJson());
    startWithTable(kExistingEntry);
    ASSERT_EQ(window->format_mode(), 5);
    const QByteArray fileBefore = savedBytes();
    fillEditor(u"甲乙丙丁"_s, u"zz"_s, u"9"_s);

    click("add_all_codes_button");

    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].kind, MessageKind::Error);
    EXPECT_EQ(phrases(), std::vector<std::string>{kExistingLine});
    EXPECT_EQ(savedBytes(), fileBefore);
    EXPECT_EQ(dialogs->messages[0].text, u"格式化后的文本内容为空，请检查文本内容或格式化方案！"_s);
    EXPECT_EQ(statusText(), u"✗"_s);
    expectEditor(u"甲乙丙丁"_s, u"abef"_s, u"3"_s);
    EXPECT_FALSE(logText().contains(u"种编码"_s));
}

} // namespace
} // namespace tovalune::testing
