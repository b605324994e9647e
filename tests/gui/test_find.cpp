// Find: the search field above the list, the numbers of the rows it shows, and the
// commands that must still reach the entry the user picked among them.

#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <optional>
#include <string>
#include <vector>

namespace tovalune::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// 甲 appears in rows 1 and 3, "jy" in the codes of rows 1 and 5.
const QByteArray kSixEntries = QByteArrayLiteral("甲乙\tjy\t1\r\n丙\tbing\t2\r\n甲丁\tjd\t3\r\n"
                                                 "戊\twu\t4\r\n己\tjyy\t5\r\n庚\tgeng\t6\r\n");

class FindTest : public WindowTest {
protected:
    QLineEdit* findBox() const { return widget<QLineEdit>("find_box"); }

    void showActive()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

TEST_F(FindTest, ShownRowsKeepTheirTableNumbers)
{
    startWith(kSixEntries);
    const struct {
        const char16_t* typed;
        QStringList rows;
        QStringList numbers;
    } cases[] = {
        {u"甲", {u"甲乙\tjy\t1"_s, u"甲丁\tjd\t3"_s}, {u"   1"_s, u"   3"_s}},
        {u"jy", {u"甲乙\tjy\t1"_s, u"己\tjyy\t5"_s}, {u"   1"_s, u"   5"_s}},
        {u"jyy", {u"己\tjyy\t5"_s}, {u"   5"_s}}, // narrows the rows of "jy"
        {u"6", {}, {}},                           // weights are not searched
        {u"g", {u"庚\tgeng\t6"_s, u"丙\tbing\t2"_s}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
        findBox()->setText(QString::fromUtf16(c.typed));
        if (c.numbers.isEmpty() && !c.rows.isEmpty()) {
            // Rows come in table order: 丙 (2) before 庚 (6).
            EXPECT_EQ(listRows(phraseList()), (QStringList{c.rows[1], c.rows[0]}));
            EXPECT_EQ(listRows(gutter()), (QStringList{u"   2"_s, u"   6"_s}));
            continue;
        }
        EXPECT_EQ(listRows(phraseList()), c.rows);
        EXPECT_EQ(listRows(gutter()), c.numbers);
    }
    // Esc in the field clears it and every row is back with its own number.
    QTest::keyClick(findBox(), Qt::Key_Escape);
    EXPECT_EQ(findBox()->text(), QString());
    EXPECT_EQ(phraseList()->model()->rowCount(), 6);
    EXPECT_EQ(listRows(gutter()).constLast(), u"   6"_s);
}

// The second shown row of "jy" is 己, the table's fifth entry (position 4).
TEST_F(FindTest, CommandsReachTheEntryPickedAmongTheShownRows)
{
    const struct {
        const char* name;
        std::function<void()> act;
        std::optional<qsizetype> editIndex;
        const char16_t* text;
        const char16_t* code;
        const char16_t* weight;
    } cases[] = {
        {"double click", [this] { doubleClickRow(1); }, 4, u"己", u"jyy", u"5"},
        {"编辑", [this] { chooseFromMenu(1, u"编辑"_s); }, 4, u"己", u"jyy", u"5"},
        {"复制", [this] { chooseFromMenu(1, u"复制"_s); }, {}, u"己", u"", u"5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        startWith(kSixEntries);
        findBox()->setText(u"jy"_s);
        c.act();
        expectEditor(QString::fromUtf16(c.text), QString::fromUtf16(c.code),
                     QString::fromUtf16(c.weight));
        EXPECT_EQ(window->edit_index(), c.editIndex);
    }

    // A confirm after "编辑" changes 己 in its place; the other entries stay.
    window.reset();
    startWith(kSixEntries);
    findBox()->setText(u"jy"_s);
    chooseFromMenu(1, u"编辑"_s);
    weightBox()->setText(u"9"_s);
    click("confirm_button");
    EXPECT_EQ(savedBytes(), kHeader + QByteArrayLiteral("甲乙\tjy\t1\r\n丙\tbing\t2\r\n"
                                                        "甲丁\tjd\t3\r\n戊\twu\t4\r\n"
                                                        "己\tjyy\t9\r\n庚\tgeng\t6\r\n"));

    // "删除" removes 己 and no other; the search stays on.
    chooseFromMenu(1, u"删除"_s);
    EXPECT_EQ(phrases(),
              (std::vector<std::string>{"甲乙\tjy\t1\n", "丙\tbing\t2\n", "甲丁\tjd\t3\n",
                                        "戊\twu\t4\n", "庚\tgeng\t6\n"}));
    EXPECT_EQ(listRows(phraseList()), QStringList{u"甲乙\tjy\t1"_s});
    EXPECT_EQ(listRows(gutter()), QStringList{u"   1"_s});
}

TEST_F(FindTest, APendingEditSurvivesChangesOfTheSearch)
{
    startWith(kSixEntries);
    findBox()->setText(u"jy"_s);
    doubleClickRow(1); // 己
    ASSERT_EQ(window->edit_index(), std::optional<qsizetype>(4));
    // The search changes under the edit: the entry is hidden, then shown again among
    // others at another row.
    findBox()->setText(u"bing"_s);
    ASSERT_EQ(listRows(phraseList()), QStringList{u"丙\tbing\t2"_s});
    findBox()->setText(u"j"_s);
    textBox()->setPlainText(u"己巳"_s);
    click("confirm_button");
    EXPECT_EQ(phrases(),
              (std::vector<std::string>{"甲乙\tjy\t1\n", "丙\tbing\t2\n", "甲丁\tjd\t3\n",
                                        "戊\twu\t4\n", "己巳\tjyy\t5\n", "庚\tgeng\t6\n"}));
    // The save's refresh keeps the search.
    EXPECT_EQ(findBox()->text(), u"j"_s);
    EXPECT_EQ(listRows(gutter()), (QStringList{u"   1"_s, u"   3"_s, u"   5"_s}));
    EXPECT_EQ(listRows(phraseList()).constLast(), u"己巳\tjyy\t5"_s);
}

TEST_F(FindTest, AdditionsAndSavesKeepTheSearch)
{
    startWith(kSixEntries);
    findBox()->setText(u"甲"_s);
    fillEditor(u"甲戌"_s, u"jx"_s, u"7"_s);
    click("confirm_button");
    EXPECT_EQ(listRows(phraseList()),
              (QStringList{u"甲乙\tjy\t1"_s, u"甲丁\tjd\t3"_s, u"甲戌\tjx\t7"_s}));
    EXPECT_EQ(listRows(gutter()), (QStringList{u"   1"_s, u"   3"_s, u"   7"_s}));
    // An entry the search does not find is added but not shown.
    fillEditor(u"辛"_s, u"xin"_s, u"1"_s);
    click("confirm_button");
    EXPECT_EQ(phrases().size(), 8u);
    EXPECT_EQ(phraseList()->model()->rowCount(), 3);
    click("save_button");
    EXPECT_EQ(listRows(gutter()), (QStringList{u"   1"_s, u"   3"_s, u"   7"_s}));
}

TEST_F(FindTest, KeysReachTheSelectedRowAndAreListedInTheMenu)
{
    startWith(kSixEntries);
    showActive();
    // Ctrl+F from the text box puts the focus into the search field.
    textBox()->setFocus();
    QTest::keyClick(textBox(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(findBox()->hasFocus());
    findBox()->setText(u"jy"_s);

    QTableView* list = phraseList();
    list->setFocus();
    clickRow(1);
    QTest::keyClick(list, Qt::Key_F2);
    expectEditor(u"己"_s, u"jyy"_s, u"5"_s);
    EXPECT_EQ(window->edit_index(), std::optional<qsizetype>(4));

    click("clear_button");
    clickRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(window->edit_index(), std::optional<qsizetype>(0));

    // Ctrl+Shift+C copies the selected row into the editor, wherever the focus is.
    clickRow(1);
    textBox()->setFocus();
    QTest::keyClick(textBox(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    expectEditor(u"己"_s, u""_s, u"5"_s);
    EXPECT_FALSE(window->edit_index().has_value());

    // Ctrl+Enter in the text box confirms instead of breaking the line.
    codeBox()->setText(u"jyz"_s);
    QTest::keyClick(textBox(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(phrases().back(), "己\tjyz\t5\n");

    // Delete in the code box deletes a character, in the list the selected row.
    codeBox()->setText(u"ab"_s);
    codeBox()->setFocus();
    codeBox()->setCursorPosition(0);
    QTest::keyClick(codeBox(), Qt::Key_Delete);
    EXPECT_EQ(codeBox()->text(), u"b"_s);
    EXPECT_EQ(phrases().size(), 7u);
    list->setFocus();
    clickRow(1); // 己 jyy
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(phrases().size(), 6u);
    EXPECT_EQ(phrases()[4], "庚\tgeng\t6\n");

    auto* menu = widget<QMenu>("edit_menu");
    QStringList listed;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            listed.append(action->text().section(u' ', 0, 0) + u'=' +
                          action->shortcut().toString(QKeySequence::PortableText));
    }
    for (const QString& expected :
         {u"撤销=Ctrl+Z"_s, u"重做=Ctrl+Shift+Z"_s, u"查找=Ctrl+F"_s, u"编辑=F2"_s,
          u"复制=Ctrl+Shift+C"_s, u"删除=Del"_s, u"确认修改=Ctrl+Return"_s})
        EXPECT_TRUE(listed.contains(expected)) << listed.join(u", "_s).toStdString();
}

} // namespace
} // namespace tovalune::testing
