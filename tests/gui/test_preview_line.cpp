// The line under the code and weight boxes: Rime's candidates for the code in the box,
// the Wubi table's words for it and the warnings, as the editor's content changes.

#include "window_fixture.h"

#include <optional>

namespace tovalune::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

const QByteArray kEntries = QByteArrayLiteral("甲\tjia\t1\r\n乙\tyi\t2\r\n丙\tbing\t3\r\n");

class PreviewLineTest : public WindowTest {
protected:
    QLabel* preview() const { return widget<QLabel>("code_preview"); }
    // The candidates' line and, after it, the warnings drawn apart from them.
    QString shownPreview() const
    {
        const QLabel* warnings = widget<QLabel>("code_warnings");
        return warnings->text().isEmpty() ? preview()->text()
                                          : preview()->text() + u'　' + warnings->text();
    }

    // The line is updated once the events of a change are handled. (QTRY_COMPARE reports
    // to QtTest, which gtest does not hear; wait the same way, then check here.)
    void expectPreview(const QString& expected) const
    {
        const bool shown = QTest::qWaitFor([&] { return shownPreview() == expected; }, 2000);
        EXPECT_TRUE(shown);
        EXPECT_EQ(shownPreview().toStdString(), expected.toStdString());
    }
};

TEST_F(PreviewLineTest, FollowsTheEditorTheTableAndTheSchema)
{
    writePhraseFile(QStringLiteral("custom_phrase.txt"), kEntries);
    start();
    const struct {
        const char* name;
        std::optional<int> editRow;
        const char16_t* text;
        const char16_t* code;
        const char16_t* weight;
        std::optional<int> maxCodeLength;
        const char16_t* line;
    } cases[] = {
        {"a free code", {}, u"丁", u"ding", u"", {}, u"Rime：1）【丁】"},
        {"a code the table holds",
         {},
         u"丁",
         u"jia",
         u"4",
         {},
         u"Rime：1）【丁】　保存后不再有：甲"},
        {"only a code", {}, u"", u"yi", u"", {}, u"Rime：1）乙"},
        {"the Wubi table's words", {}, u"", u"khk", u"", {}, u"Rime：无　码表：中"},
        {"an edit moved to a later line's code goes",
         0,
         u"甲",
         u"yi",
         u"2",
         {},
         u"Rime：1）乙　保存后不再有：【甲】"},
        {"an edit moved to an earlier line's code stays",
         2,
         u"丙",
         u"yi",
         u"7",
         {},
         u"Rime：1）【丙】　保存后不再有：乙"},
        {"warnings",
         {},
         u"丁",
         u"zDing",
         u"2.5",
         4,
         u"Rime：不给出（以 z 开头的码用于反查）　⚠输入码含有 a–z 以外的字符　"
         u"⚠输入码以反查键 z 开头　⚠输入码长于方案的最长码长 4　⚠权重不是整数，Rime 按 0 处理"},
        {"the reverse-lookup key: Rime offers nothing",
         {},
         u"丁",
         u"zjia",
         u"3",
         {},
         u"Rime：不给出（以 z 开头的码用于反查）　⚠输入码以反查键 z 开头"},
        {"a code no longer than the schema's", {}, u"丁", u"ding", u"3", 4, u"Rime：1）【丁】"},
        {"no code, no line", {}, u"丁", u"", u"3", {}, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        click("clear_button");
        window->set_schema_max_code_length(c.maxCodeLength);
        if (c.editRow)
            doubleClickRow(*c.editRow);
        fillEditor(QString::fromUtf16(c.text), QString::fromUtf16(c.code),
                   QString::fromUtf16(c.weight));
        expectPreview(QString::fromUtf16(c.line));
    }
}

TEST_F(PreviewLineTest, FollowsTheFormatModeAndChangesOfTheTable)
{
    writePhraseFile(QStringLiteral("custom_phrase.txt"), kEntries);
    start();
    fillEditor(u"第一\n第二"_s, u"yi"_s, u"5"_s);
    expectPreview(u"Rime：1）【第一↵第二】　保存后不再有：乙"_s);
    // Indented by mode 2; the text field starts after the first line's indentation.
    QTest::mouseClick(widget<QRadioButton>("rb_format2"), Qt::LeftButton);
    expectPreview(u"Rime：1）【第一↵\u3000\u3000第二】　保存后不再有：乙"_s);
    // Once 乙 is deleted, nothing is replaced.
    clickRow(1);
    window->delete_phrase();
    expectPreview(u"Rime：1）【第一↵\u3000\u3000第二】"_s);
}

TEST_F(PreviewLineTest, FollowsTheKeepEverythingSetting)
{
    writePhraseFile(QStringLiteral("custom_phrase.txt"),
                    QByteArrayLiteral("诸位\ttrwu\t3\r\n各位朋友\ttrwu\t5\r\n大伙儿\ttrwu\r\n"
                                      "咱俩\ttrwu\t3\r\n"));
    start();
    fillEditor(QString(), u"trwu"_s, QString());
    expectPreview(u"Rime：1）咱俩　保存后不再有：诸位 各位朋友"_s);
    // With every entry kept, every text is offered, in Rime's order.
    window->set_keep_all_entries(true);
    expectPreview(u"Rime：1）各位朋友 · 2）咱俩 · 3）诸位 · 4）大伙儿"_s);
    window->set_keep_all_entries(false);
    expectPreview(u"Rime：1）咱俩　保存后不再有：诸位 各位朋友"_s);
}

} // namespace
} // namespace tovalune::testing
