// 编辑 → 检查短语表… and the 查看 of a save that dropped lines it could not read: the
// panel lists the problems, a click finds the line, the fixes are one undo step that is
// saved, and a change by another program is said and checked again after a reload.

#include "app/check/phrase_check_panel.h"
#include "app/check/phrase_problem_model.h"
#include "base/settings_file.h"
#include "window_fixture.h"

#include <QAction>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>

#include <algorithm>
#include <string>
#include <vector>

namespace tovalune::testing {
namespace {

using namespace Qt::Literals::StringLiterals;
using Lines = std::vector<std::string>;

const QByteArray kEntries = QByteArrayLiteral("你好 wqvb 3\r\n"              // spaces: fixed
                                              "世界\tANV\t2\r\n"             // capitals: fixed
                                              "中文\tkhyy\t\xef\xbc\x93\r\n" // full-width 3: fixed
                                              "甲\tjia\t2.5\r\n"             // no fix
                                              "乙\tyi\t1\r\n"                // nothing wrong
                                              "乙 yi 1\r\n"); // its fix repeats row 5

class PhraseCheckTest : public WindowTest {
protected:
    PhraseCheckPanel* openPanel()
    {
        widget<QAction>("check_table_action")->trigger();
        auto* panel = window->findChild<PhraseCheckPanel*>(u"phrase_check_panel"_s);
        EXPECT_NE(panel, nullptr);
        if (panel) {
            EXPECT_TRUE(panel->isVisible());
            EXPECT_FALSE(panel->isModal());
            EXPECT_TRUE(QTest::qWaitFor([panel] { return !panel->isChecking(); }));
        }
        return panel;
    }

    template <typename T> T* part(PhraseCheckPanel* panel, const char* name) const
    {
        T* found = panel->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static std::vector<qsizetype> problemRows(const PhraseCheckPanel* panel)
    {
        std::vector<qsizetype> rows;
        for (const PhraseProblem& problem : panel->model().problems())
            rows.push_back(problem.row);
        return rows;
    }

    QString notice() const { return window->statusBar()->currentMessage(); }

    bool contains(const std::string& line) const
    {
        const Lines table = phrases();
        return std::find(table.begin(), table.end(), line) != table.end();
    }
};

TEST_F(PhraseCheckTest, ListsTheProblemsFindsTheLineFixesAllAndUndoes)
{
    startWith(kEntries);
    PhraseCheckPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(problemRows(panel), (std::vector<qsizetype>{0, 1, 2, 3, 5}));
    const auto* model = &panel->model();
    // The line as plain text, its TABs drawn; the texts of the first row.
    EXPECT_EQ(model->data(model->index(1, PhraseProblemModel::LineText)).toString(),
              u"世界⇥ANV⇥2"_s);
    EXPECT_EQ(model->data(model->index(0, PhraseProblemModel::Problem)).toString(),
              u"用空格而不是 Tab 分隔"_s);
    EXPECT_EQ(model->data(model->index(0, PhraseProblemModel::RimeReading)).toString(),
              u"不读这一行"_s);
    EXPECT_EQ(model->data(model->index(0, PhraseProblemModel::Fix)).toString(), u"改为 Tab"_s);
    EXPECT_EQ(model->data(model->index(3, PhraseProblemModel::Fix)).toString(), u"—"_s);

    // A click on a problem selects its line in the list.
    auto* view = part<QTableView>(panel, "check_problems");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(model->index(2, 1)).center());
    EXPECT_EQ(phraseList()->selectionModel()->selectedRows().value(0).row(), 2);

    const QByteArray fileBefore = savedBytes();
    QTest::mouseClick(part<QPushButton>(panel, "fix_all_button"), Qt::LeftButton);
    EXPECT_TRUE(contains("你好\twqvb\t3\n"));
    EXPECT_TRUE(contains("世界\tanv\t2\n"));
    EXPECT_TRUE(contains("中文\tkhyy\t3\n"));
    EXPECT_TRUE(contains("甲\tjia\t2.5\n"));
    EXPECT_FALSE(contains("乙 yi 1\n")) << "not fixed, then dropped by the save as before";
    EXPECT_TRUE(savedBytes().contains("世界\tanv\t2\r\n"));
    EXPECT_TRUE(savedBytes().contains("你好\twqvb\t3\r\n"));
    EXPECT_TRUE(part<QLabel>(panel, "check_outcome")
                    ->text()
                    .startsWith(u"已修复 3 行；1 行修复后会与已有的条目重复，没有修复"_s));
    // The panel checks the fixed table again.
    EXPECT_TRUE(QTest::qWaitFor([panel] { return !panel->isChecking(); }));
    EXPECT_EQ(problemRows(panel), (std::vector<qsizetype>{3}));

    // One undo step takes every fix back, in the table and the file: the file as it was,
    // the lines Rime cannot read included.
    QAction* undo = widget<QAction>("undo_action");
    EXPECT_EQ(undo->text(), u"撤销 修复"_s);
    undo->trigger();
    EXPECT_TRUE(contains("世界\tANV\t2\n"));
    EXPECT_TRUE(contains("中文\tkhyy\t３\n"));
    EXPECT_FALSE(contains("世界\tanv\t2\n"));
    EXPECT_EQ(savedBytes(), fileBefore);
}

// The lines a fix rescued stay rescued through undo and redo, and no other entry is lost
// on the way: undo gives back the table and the file before the fix, redo those after it.
TEST_F(PhraseCheckTest, UndoAndRedoOfFixAllGiveBackExactlyEachSide)
{
    const QByteArray entries = QByteArrayLiteral("甲一\taa\t3\r\n"
                                                 "乙二\tbb\t3\r\n"
                                                 "坏行 dd 3\r\n"
                                                 "丙三\tcc\t3\r\n"
                                                 "大写\tFF\t3\r\n"
                                                 "丁四\tee\t3\r\n"
                                                 "阿七\tgg\t3\r\n"
                                                 "戊五\thh\t3\r\n"
                                                 "己六\tii\t3\r\n"
                                                 "庚七\tjj\t3\r\n");
    startWith(entries);
    const Lines tableBefore = phrases();
    const QByteArray fileBefore = savedBytes();
    PhraseCheckPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(part<QPushButton>(panel, "fix_all_button"), Qt::LeftButton);
    const Lines tableAfter = phrases();
    const QByteArray fileAfter = savedBytes();
    ASSERT_TRUE(contains("坏行\tdd\t3\n"));
    ASSERT_TRUE(contains("大写\tff\t3\n"));
    ASSERT_EQ(tableAfter.size(), tableBefore.size());

    QAction* undo = widget<QAction>("undo_action");
    QAction* redo = widget<QAction>("redo_action");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        undo->trigger();
        EXPECT_EQ(phrases(), tableBefore);
        EXPECT_EQ(savedBytes(), fileBefore);
        redo->trigger();
        EXPECT_EQ(phrases(), tableAfter);
        EXPECT_EQ(savedBytes(), fileAfter);
        EXPECT_TRUE(fileAfter.contains("阿七\tgg\t3\r\n"));
    }
    EXPECT_TRUE(dialogs->messages.empty());
}

// Ctrl+Z and Ctrl+Y in the panel take the fix back and do it again; the status bar says
// what was undone or redone (three lines fixed, one the save dropped), and the history
// keeps it with the fix.
TEST_F(PhraseCheckTest, ThePanelsKeysUndoAndRedoAndTheStatusBarSaysWhat)
{
    startWith(kEntries);
    PhraseCheckPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(part<QPushButton>(panel, "fix_all_button"), Qt::LeftButton);
    ASSERT_TRUE(contains("世界\tanv\t2\n"));
    EXPECT_TRUE(QTest::qWaitFor([panel] { return !panel->isChecking(); }));

    QTest::keyClick(panel, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(contains("世界\tANV\t2\n"));
    EXPECT_EQ(window->notices()->currentNotice(), u"已撤销：修复（4 条）"_s);
    // The panel lists the table as it is again.
    EXPECT_TRUE(QTest::qWaitFor([panel] { return !panel->isChecking(); }));
    EXPECT_EQ(problemRows(panel), (std::vector<qsizetype>{0, 1, 2, 3, 5}));

    QTest::keyClick(panel, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(contains("世界\tanv\t2\n"));
    EXPECT_EQ(window->notices()->currentNotice(), u"已重做：修复（4 条）"_s);

    const QStringList history = window->notices()->history();
    const auto said = [&history](const QString& text) {
        return std::any_of(history.begin(), history.end(),
                           [&text](const QString& entry) { return entry.endsWith(text); });
    };
    EXPECT_TRUE(std::any_of(history.begin(), history.end(),
                            [](const QString& entry) { return entry.contains(u"已修复 3 行"_s); }));
    EXPECT_TRUE(said(u"已撤销：修复（4 条）"_s));
    EXPECT_TRUE(said(u"已重做：修复（4 条）"_s));
    EXPECT_TRUE(logText().contains(u"已撤销：修复（4 条）"_s));
}

TEST_F(PhraseCheckTest, FixSelectedFixesOnlyTheSelectedRows)
{
    startWith(kEntries);
    PhraseCheckPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    auto* view = part<QTableView>(panel, "check_problems");
    auto* fixSelected = part<QPushButton>(panel, "fix_selected_button");
    EXPECT_FALSE(fixSelected->isEnabled());
    view->selectRow(1);
    ASSERT_TRUE(fixSelected->isEnabled());
    QTest::mouseClick(fixSelected, Qt::LeftButton);
    EXPECT_TRUE(contains("世界\tanv\t2\n"));
    EXPECT_TRUE(contains("中文\tkhyy\t３\n"));
}

TEST_F(PhraseCheckTest, AChangeOnDiskIsSaidAndCheckedAgainAfterTheReload)
{
    startWith(kEntries);
    PhraseCheckPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    dir.write(u"custom_phrase.txt"_s, kHeader + "丙\tBING\t3\r\n");
    auto* reload = widget<QPushButton>("reload_button");
    ASSERT_TRUE(QTest::qWaitFor([reload] { return !reload->isHidden(); }));
    EXPECT_TRUE(part<QLabel>(panel, "check_summary")->text().startsWith(u"文件已被其他程序修改"_s));
    EXPECT_FALSE(part<QPushButton>(panel, "fix_all_button")->isEnabled());

    QTest::mouseClick(reload, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([panel] { return !panel->isChecking(); }));
    EXPECT_EQ(problemRows(panel), (std::vector<qsizetype>{0}));
    EXPECT_TRUE(part<QPushButton>(panel, "fix_all_button")->isEnabled());
}

TEST_F(PhraseCheckTest, TheNoticeOnReadingOpensThePanel)
{
    startWith(kEntries);
    const auto cleanupNotice = [this] { return window->notices()->stateText(u"cleanup"_s); };
    EXPECT_TRUE(cleanupNotice().startsWith(u"此文件有 2 行未能识别，保存时会去掉"_s))
        << cleanupNotice().toStdString();
    auto* view = widget<QPushButton>("cleanup_check_button");
    ASSERT_TRUE(view->isVisible());
    // Another notice leaves it in view.
    window->show_notice(u"别的消息"_s);
    EXPECT_TRUE(view->isVisible());
    QTest::mouseClick(view, Qt::LeftButton);
    auto* panel = window->findChild<PhraseCheckPanel*>(u"phrase_check_panel"_s);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(PhraseCheckTest, ASaveThatDropsLinesListsThemAsTheBackupHoldsThem)
{
    startWith(kEntries);
    click("save_button");
    EXPECT_EQ(window->notices()->stateText(u"cleanup"_s), u"保存时未能识别 2 行（已备份）"_s);
    auto* view = widget<QPushButton>("cleanup_unrecognized_button");
    ASSERT_TRUE(view->isVisible());
    QTest::mouseClick(view, Qt::LeftButton);
    auto* panel = window->findChild<PhraseCheckPanel*>(u"phrase_check_panel"_s);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([panel] { return !panel->isChecking(); }));
    const auto* model = &panel->model();
    ASSERT_EQ(model->rowCount(), 2);
    // Lines 6 and 11 of the backup: the header takes five.
    EXPECT_EQ(model->data(model->index(0, PhraseProblemModel::LineNumber)).toLongLong(), 6);
    EXPECT_EQ(model->data(model->index(0, PhraseProblemModel::LineText)).toString(),
              u"你好 wqvb 3"_s);
    EXPECT_EQ(model->data(model->index(1, PhraseProblemModel::LineNumber)).toLongLong(), 11);

    // A click finds the line that followed the dropped one.
    auto* problems = part<QTableView>(panel, "check_problems");
    QTest::mouseClick(problems->viewport(), Qt::LeftButton, {},
                      problems->visualRect(model->index(0, 1)).center());
    EXPECT_EQ(phraseList()->selectionModel()->selectedRows().value(0).row(), 0);
    EXPECT_EQ(phrases().front(), "世界\tANV\t2\n");

    QTest::mouseClick(part<QPushButton>(panel, "fix_all_button"), Qt::LeftButton);
    EXPECT_EQ(phrases().front(), "你好\twqvb\t3\n") << "back where it stood";
    EXPECT_TRUE(savedBytes().contains("你好\twqvb\t3\r\n"));
    EXPECT_FALSE(savedBytes().contains("乙 yi 1"));
    ASSERT_TRUE(QTest::qWaitFor([panel] { return !panel->isChecking(); }));
    EXPECT_EQ(model->rowCount(), 1) << "the line whose fix repeats an entry stays listed";
    widget<QAction>("undo_action")->trigger();
    EXPECT_EQ(phrases().front(), "世界\tANV\t2\n");
}

TEST_F(PhraseCheckTest, TheLineColumnShowsWhereTheFileHoldsTheLine)
{
    // A stray line in the header's place and an exact repeat that the reading merged: the
    // list's rows are not the file's lines.
    dir.write(u"custom_phrase.txt"_s, "# Rime table\r\n# coding: utf-8\r\nstray header line\r\n"
                                      "#@/db_type\ttabledb\r\n# no comment\r\n"
                                      "你好 wqvb 3\r\n"  // 6, row 0
                                      "甲\tjia\t1\r\n"   // 7, row 1
                                      "\r\n"             // 8, row 2
                                      "甲\tjia\t1\r\n"   // 9, merged
                                      "世界\tANV\t2\r\n" // 10, row 3
                                      "乙\tyi\t2.5\r\n"  // 11, row 4
                                      "甲\tjia\t5\r\n"); // 12, row 5
    start();
    PhraseCheckPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    const auto* model = &panel->model();
    const auto shownNumbers = [model] {
        std::vector<qsizetype> numbers;
        for (int row = 0; row < model->rowCount(); ++row)
            numbers.push_back(
                model->data(model->index(row, PhraseProblemModel::LineNumber)).toLongLong());
        return numbers;
    };
    EXPECT_EQ(problemRows(panel), (std::vector<qsizetype>{0, 3, 4, 5}));
    EXPECT_EQ(shownNumbers(), (std::vector<qsizetype>{6, 10, 11, 12}));
    // Another line named in a problem goes by its number in the file too.
    EXPECT_EQ(model->data(model->index(3, PhraseProblemModel::Problem)).toString(),
              u"与第 7 行的文本和输入码相同（共 2 行）"_s);
    EXPECT_FALSE(part<QLabel>(panel, "check_summary")->text().contains(u"列表中的序号"_s));
    // A click still finds the row in the list.
    auto* view = part<QTableView>(panel, "check_problems");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(model->index(1, 1)).center());
    EXPECT_EQ(phraseList()->selectionModel()->selectedRows().value(0).row(), 3);

    // A deletion reaches the file with the next save: until then the lines stay where
    // they are in it, while the rows move up.
    clickRow(0);
    window->delete_phrase();
    QTest::mouseClick(part<QPushButton>(panel, "recheck_button"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([panel] { return !panel->isChecking(); }));
    EXPECT_EQ(problemRows(panel), (std::vector<qsizetype>{2, 3, 4}));
    EXPECT_EQ(shownNumbers(), (std::vector<qsizetype>{10, 11, 12}));
}

TEST(PhraseCheckPanelTest, LinesTheFileDoesNotHoldAreNumberedInTheList)
{
    TempDir dir;
    const PhraseLines lines{"你好 wqvb 3\n", "世界\tANV\t2\n"};
    const struct {
        const char* name;
        QByteArray file;
        std::vector<qsizetype> numbers;
        bool saysListNumbers;
    } cases[] = {
        {"the file holds every line",
         "# a\n世界\tANV\t2\n你好 wqvb 3\n世界\tANV\t2\n",
         {3, 4},
         false},
        {"one is not in the file", "# a\n世界\tANV\t2\n", {1, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.write(u"custom_phrase.txt"_s, c.file);
        PhraseCheckPanel panel;
        panel.startCheck(lines, CheckOptions{}, 0, u"custom_phrase.txt"_s, {}, file);
        ASSERT_TRUE(QTest::qWaitFor([&panel] { return !panel.isChecking(); }));
        std::vector<qsizetype> numbers;
        for (int row = 0; row < panel.model().rowCount(); ++row)
            numbers.push_back(panel.model()
                                  .data(panel.model().index(row, PhraseProblemModel::LineNumber))
                                  .toLongLong());
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(
            panel.findChild<QLabel*>(u"check_summary"_s)->text().contains(u"行号为列表中的序号"_s),
            c.saysListNumbers);
    }
}

TEST(PhraseCheckPanelTest, GoesBesideTheWindowElseOnItKeptOnTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize panel(1280, 560);
    const struct {
        const char* name;
        QRect window;
        QRect expected;
    } cases[] = {
        {"room on the right", QRect(0, 100, 600, 600), QRect(608, 100, 1280, 560)},
        {"room on the left only", QRect(1300, 100, 600, 600), QRect(12, 100, 1280, 560)},
        {"no room: centred on the window", QRect(510, 240, 900, 600), QRect(319, 259, 1280, 560)},
        {"maximized", QRect(0, 0, 1920, 1080), QRect(319, 259, 1280, 560)},
        {"left of it, kept on the screen", QRect(1400, 900, 900, 600), QRect(112, 520, 1280, 560)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PhraseCheckPanel::besideWindow(c.window, panel, screen), c.expected);
    }
    // A screen smaller than the panel: as large as the screen.
    EXPECT_EQ(PhraseCheckPanel::besideWindow(QRect(0, 0, 900, 600), panel, QRect(0, 0, 1024, 500)),
              QRect(0, 0, 1024, 500));
}

TEST_F(PhraseCheckTest, OpensBesideTheWindowThenWhereTheUserLastPutIt)
{
    startWith(kEntries);
    const auto place = [](const QWidget* panel) { return QRect(panel->pos(), panel->size()); };
    const auto stored = [this]() -> std::optional<QRect> {
        const QString config = dir.path(u"config.json"_s);
        if (!QFileInfo::exists(config))
            return std::nullopt;
        return settings::readRect(config, settings::kCheckPanelGeometryKey);
    };
    PhraseCheckPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    const QRect available = window->screen()->availableGeometry();
    EXPECT_EQ(place(panel),
              PhraseCheckPanel::besideWindow(window->frameGeometry(), QSize(1280, 560), available));
    // Where the program put it is not the user's choice: nothing is stored.
    panel->close();
    EXPECT_EQ(stored(), std::nullopt);

    panel = openPanel();
    const QRect chosen(30, 40, 700, 500);
    panel->resize(chosen.size());
    panel->move(chosen.topLeft());
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored() == chosen; }));
    panel->close();

    // After a restart it opens there.
    window.reset();
    start();
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(place(panel), chosen);

    // A place on a screen that is gone: beside the window again.
    window.reset();
    settings::storeRect(dir.path(u"config.json"_s), settings::kCheckPanelGeometryKey,
                        QRect(available.right() + 5000, 40, 700, 500));
    start();
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(place(panel),
              PhraseCheckPanel::besideWindow(window->frameGeometry(), QSize(1280, 560), available));
}

} // namespace
} // namespace tovalune::testing
