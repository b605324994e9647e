// Undo and redo of the commands that change the table: the table and the saved file
// after each step, the texts of the menu entries, and what clears the history.

#include "window_fixture.h"

#include <QAction>

#include <functional>
#include <string>
#include <vector>

namespace tovalune::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// Saved as the program saves, so that a save of the same table gives the same bytes.
const QByteArray kEntries = QByteArrayLiteral("甲\tjia\t1\r\n乙\tyi\t2\r\n丙\tbing\t3\r\n");

class UndoTest : public WindowTest {
protected:
    QAction* undoAction() const { return widget<QAction>("undo_action"); }
    QAction* redoAction() const { return widget<QAction>("redo_action"); }
};

TEST_F(UndoTest, EachCommandIsUndoneAndRedoneInTheTableAndTheFile)
{
    const struct {
        const char* name;
        std::function<void()> act;
        const char16_t* undoText;
        // A deletion reaches the file only with the next save; so do its undo and redo.
        bool saves;
    } cases[] = {
        {"confirm a change",
         [this] {
             doubleClickRow(1);
             weightBox()->setText(u"8"_s);
             click("confirm_button");
         },
         u"撤销 修改", true},
        {"confirm an addition",
         [this] {
             fillEditor(u"丁"_s, u"ding"_s, u"4"_s);
             click("confirm_button");
         },
         u"撤销 添加", true},
        {"an addition that replaces the line of its code",
         [this] {
             fillEditor(u"丁"_s, u"jia"_s, u"4"_s);
             click("confirm_button");
         },
         u"撤销 添加", true},
        {"delete",
         [this] {
             clickRow(1);
             window->delete_phrase();
         },
         u"撤销 删除", false},
        {"add all codes",
         [this] {
             textBox()->setPlainText(u"中文"_s);
             click("add_all_codes_button");
         },
         u"撤销 添加所有键码", true},
        {"organize", [this] { click("organize_button"); }, u"撤销 整理", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        startWith(kEntries);
        const std::vector<std::string> tableBefore = phrases();
        const QByteArray fileBefore = savedBytes();
        ASSERT_FALSE(undoAction()->isEnabled());

        c.act();
        const std::vector<std::string> tableAfter = phrases();
        const QByteArray fileAfter = savedBytes();
        ASSERT_NE(tableAfter, tableBefore);
        ASSERT_EQ(fileAfter != fileBefore, c.saves);
        EXPECT_EQ(undoAction()->text(), QString::fromUtf16(c.undoText));

        undoAction()->trigger();
        EXPECT_EQ(phrases(), tableBefore);
        EXPECT_EQ(savedBytes(), fileBefore);
        EXPECT_EQ(listRows(phraseList()).size(), qsizetype(tableBefore.size()));
        EXPECT_EQ(redoAction()->text(),
                  QString::fromUtf16(c.undoText).replace(u"撤销"_s, u"重做"_s));

        redoAction()->trigger();
        EXPECT_EQ(phrases(), tableAfter);
        EXPECT_EQ(savedBytes(), fileAfter);
        EXPECT_TRUE(dialogs->messages.empty());
    }
}

TEST_F(UndoTest, AnUndoneDeletionIsBackAtItsPlaceAndSelected)
{
    startWith(kEntries);
    clickRow(1);
    window->delete_phrase();
    clickRow(0);
    window->delete_phrase();
    ASSERT_EQ(phrases(), std::vector<std::string>{"丙\tbing\t3\n"});
    undoAction()->trigger();
    EXPECT_EQ(phrases(), (std::vector<std::string>{"甲\tjia\t1\n", "丙\tbing\t3\n"}));
    undoAction()->trigger();
    EXPECT_EQ(phrases(),
              (std::vector<std::string>{"甲\tjia\t1\n", "乙\tyi\t2\n", "丙\tbing\t3\n"}));
    const QModelIndexList selected = phraseList()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.constFirst().row(), 1);
    EXPECT_FALSE(undoAction()->isEnabled());
    // A save in between does not stop the redo, and the redo then waits for a save too.
    click("save_button");
    redoAction()->trigger();
    EXPECT_EQ(phrases(), (std::vector<std::string>{"甲\tjia\t1\n", "丙\tbing\t3\n"}));
    EXPECT_EQ(savedBytes(), kHeader + kEntries);
}

TEST_F(UndoTest, UndoOfAChangeKeepsAPendingEditOnlyWhereItsLineStillStands)
{
    startWith(kEntries);
    doubleClickRow(2);
    weightBox()->setText(u"9"_s);
    click("confirm_button");
    doubleClickRow(0); // pending edit of 甲
    undoAction()->trigger();
    EXPECT_EQ(window->edit_index(), std::optional<qsizetype>(0));
    redoAction()->trigger();
    // Undo of the deletion of 甲 while 丙 is being edited: 丙 moves, the edit is dropped.
    clickRow(0);
    window->delete_phrase();
    doubleClickRow(1); // 丙, now at position 1
    undoAction()->trigger();
    EXPECT_FALSE(window->edit_index().has_value());
}

TEST_F(UndoTest, ReadingAFileClearsTheHistory)
{
    startWith(kEntries);
    clickRow(0);
    window->delete_phrase();
    ASSERT_TRUE(undoAction()->isEnabled());
    const QString other = writePhraseFile(QStringLiteral("other.txt"), kEntries);
    dialogs->openFileAnswers.push_back(other);
    click("import_button");
    EXPECT_FALSE(undoAction()->isEnabled());
    EXPECT_FALSE(redoAction()->isEnabled());
    EXPECT_EQ(undoAction()->text(), u"撤销"_s);
}

} // namespace
} // namespace tovalune::testing
