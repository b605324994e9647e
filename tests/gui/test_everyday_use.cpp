// What a user sees while working: which entry 确认修改 will replace, the rows a command
// added, the keys for the coding rules, and the way from the find box into the list.

#include "app/status/status_notices.h"
#include "window_fixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace tovalune::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// Reads the edit mark, the confirm button and the selected rows of a real window, so that a test
// acts through the editor and then compares what is on screen. The marks lag behind the editor, so
// settle() belongs between an action and a check of them.
class EverydayUseTest : public WindowTest {
protected:
    QLabel* editMark() const { return widget<QLabel>("edit_indicator"); }
    QPushButton* confirmButton() const { return widget<QPushButton>("confirm_button"); }
    QTableView* list() const { return widget<QTableView>("phrase_list"); }
    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (const QModelIndex& index : list()->selectionModel()->selectedRows())
            rows.append(index.row());
        // A selection model promises no order for its rows; sorting allows a comparison with an
        // ascending list.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Lets the editor's change reach the marks (they follow on the next turn of events).
    void settle() const { QTest::qWait(20); }
};

TEST_F(EverydayUseTest, TheEntryBeingChangedIsNamedUntilTheEditEnds)
{
    startWith("甲\tjia\t1\r\n乙\tyi\t2\r\n丙\tbing\t3\r\n");
    settle();
    EXPECT_FALSE(editMark()->isVisibleTo(window.get()));

    doubleClickRow(1);
    settle();
    EXPECT_TRUE(editMark()->isVisibleTo(window.get()));
    // The mark counts from one and the rows from zero, so row 1 is shown as entry 2.
    EXPECT_EQ(editMark()->text(), u"正在修改第 2 条"_s);
    EXPECT_TRUE(confirmButton()->toolTip().contains(u"替换第 2 条"_s));
    EXPECT_TRUE(confirmButton()->toolTip().contains(u"乙"_s));

    // Confirmed: the mark goes.
    fillEditor(u"丁"_s, u"yi"_s, u"2"_s);
    click("confirm_button");
    settle();
    EXPECT_FALSE(editMark()->isVisibleTo(window.get()));
    // The tooltip is back to adding a new entry, which shows that the confirm ended the edit and
    // did not just hide the mark.
    EXPECT_EQ(confirmButton()->toolTip(), u"添加为新条目"_s);

    // Cleared: the mark goes too.
    doubleClickRow(0);
    settle();
    ASSERT_TRUE(editMark()->isVisibleTo(window.get()));
    click("clear_button");
    settle();
    EXPECT_FALSE(editMark()->isVisibleTo(window.get()));
}

TEST_F(EverydayUseTest, AddedRowsAreSelectedInSightAndNamed)
{
    QByteArray entries;
    // The codes c0 to c299 are distinct, and 300 rows are meant to overfill the view, so row 300
    // is in sight only if the list scrolled to it.
    for (int i = 0; i < 300; ++i)
        entries += "词" + QByteArray::number(i) + "\tc" + QByteArray::number(i) + "\t3\r\n";
    startWith(entries);
    fillEditor(u"你好世界"_s, QString(), QString());
    click("add_all_codes_button");

    const qsizetype rows = window->phrase_lines().size();
    ASSERT_GT(rows, 300);
    QList<int> added;
    // The number of added entries is read from the window and not fixed here. If four were added,
    // rows is 304 and the selection must be 300 to 303.
    for (int row = 300; row < rows; ++row)
        added.append(row);
    EXPECT_EQ(selectedRows(), added);
    const QRect view = list()->viewport()->rect();
    EXPECT_TRUE(view.intersects(list()->visualRect(list()->model()->index(300, 0))))
        << "the first added row is in sight";
    EXPECT_TRUE(window->notices()->currentNotice().startsWith(
        u"已添加 %1 条：你好世界（"_s.arg(rows - 300)))
        << window->notices()->currentNotice().toStdString();

    // A confirm that adds shows its row the same way.
    fillEditor(u"测试"_s, u"ceshi"_s, QString());
    click("confirm_button");
    // Rows count from zero, so the old row count is the index of the entry just appended.
    EXPECT_EQ(selectedRows(), QList<int>{int(rows)});
    EXPECT_EQ(window->notices()->currentNotice(), u"已添加 1 条：测试（ceshi）"_s);
}

TEST_F(EverydayUseTest, TheCodingRulesHaveKeysWhereverTheFocusIs)
{
    startWith("甲\tjia\t1\r\n");
    fillEditor(u"你好世界"_s, QString(), QString());
    const struct {
        Qt::Key key;
        const char* action;
    } cases[] = {{Qt::Key_1, "rule_2chars_action"},
                 {Qt::Key_2, "rule_3chars_action"},
                 {Qt::Key_3, "rule_4chars_first_action"},
                 {Qt::Key_4, "rule_4chars_action"},
                 {Qt::Key_5, "rule_123chars_action"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        auto* action = widget<QAction>(c.action);
        EXPECT_EQ(action->shortcut(), QKeySequence(Qt::ALT | c.key));
        // Emptied before each case; otherwise the code left by the rule before would satisfy the
        // check.
        widget<QLineEdit>("code_box")->clear();
        action->trigger();
        EXPECT_FALSE(widget<QLineEdit>("code_box")->text().isEmpty());
    }
    // The buttons themselves stay out of the Tab order.
    EXPECT_EQ(widget<QPushButton>("rule_2chars_button")->focusPolicy(), Qt::NoFocus);
}

TEST_F(EverydayUseTest, DownOrEnterInTheFindBoxGoesToTheFirstResult)
{
    startWith("甲\tjia\t1\r\n乙\tyi\t2\r\n乙乙\tyiyi\t2\r\n");
    window->show();
    // Qt reports a focus widget only for an active window, so the window is shown and activated
    // before the keys are sent.
    QApplication::setActiveWindow(window.get());
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Return}) {
        SCOPED_TRACE(int(key));
        auto* find = widget<QLineEdit>("find_box");
        // The pass before moved the focus into the list, so each key starts from the find box
        // again.
        find->setFocus();
        find->setText(u"yi"_s);
        QTest::keyClick(find, key);
        EXPECT_EQ(QApplication::focusWidget(), list());
        ASSERT_EQ(selectedRows(), QList<int>{0});
        // Unfiltered, row 0 would be 甲. The search for yi leaves 乙 and 乙乙, so the first result is
        // 乙.
        EXPECT_EQ(list()->model()->index(0, 0).data().toString(), u"乙\tyi\t2"_s);
    }
}

} // namespace
} // namespace tovalune::testing
