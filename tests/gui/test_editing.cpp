// The editing workflow in the window: loading rows into the editor, the pop-up menu,
// confirming additions and changes (and the confirms that are refused), the weight
// auto-fill, deleting, and the format modes.

#include "window_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QTextCursor>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tovalune::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// Three well-formed entries with distinct codes, as most tests start from.
const QByteArray kThreeEntries = QByteArrayLiteral("甲\tjia\t1\r\n乙\tyi\t2\r\n丙\tbing\t3\r\n");

class EditingTest : public WindowTest {
protected:
    static std::vector<int> selectedRows(QTableView* view)
    {
        std::vector<int> rows;
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            rows.push_back(index.row());
        return rows;
    }

    void clickGutterRow(int row) const
    {
        QTableView* numbers = gutter();
        const QRect rect = numbers->visualRect(numbers->model()->index(row, 0));
        QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {}, rect.center());
    }

    std::vector<QString> errorTexts() const
    {
        std::vector<QString> texts;
        for (const FakeDialogs::Message& message : dialogs->messages) {
            EXPECT_EQ(message.kind, MessageKind::Error) << message.text.toStdString();
            texts.push_back(message.text);
        }
        return texts;
    }
};

// ---------------------------------------------------------------------------------------
// Loading a row into the editor

TEST_F(EditingTest, DoubleClickFillsTheBoxesByFieldCount)
{
    startWith(QByteArrayLiteral("甲\r\n乙\tyi\r\n丙\tbing\t5\r\n丁\tding\t 7 \textra\r\n"));
    const std::vector<std::string> before = phrases();
    const QString countBefore = countText();

    const struct {
        int row;
        const char16_t* text;
        const char16_t* code;
        const char16_t* weight;
    } cases[] = {
        {0, u"", u"", u""},     // one field: emptied, no message
        {1, u"乙", u"yi", u""}, // two fields: no weight
        {2, u"丙", u"bing", u"5"},
        {3, u"丁", u"ding", u"7"}, // the third field trimmed, the fourth ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        fillEditor(u"旧\n文本"_s, u"old"_s, u"9"_s);
        // The row is selected already and the gutter marks another: the double click
        // itself must bring the gutter back to the row.
        clickRow(c.row);
        clickGutterRow((c.row + 1) % 4);
        ASSERT_EQ(selectedRows(gutter()), std::vector<int>{(c.row + 1) % 4});
        doubleClickRow(c.row);
        expectEditor(QString::fromUtf16(c.text), QString::fromUtf16(c.code),
                     QString::fromUtf16(c.weight));
        EXPECT_EQ(window->edit_index(), std::optional<qsizetype>(c.row));
        EXPECT_EQ(selectedRows(phraseList()), std::vector<int>{c.row});
        EXPECT_EQ(selectedRows(gutter()), std::vector<int>{c.row});
    }
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(phrases(), before);
    EXPECT_EQ(countText(), countBefore);
}

TEST_F(EditingTest, EditAndCopyFromTheMenu)
{
    startWith(QByteArrayLiteral("甲\r\n乙\tyi\r\n丙\tbing\t5\r\n丁\tding\t7\tx\r\n"));
    const std::vector<std::string> before = phrases();
    const QByteArray fileBefore = savedBytes();
    const QString wrongFormat = u"短语格式不正确！"_s;

    const struct {
        const char16_t* entry;
        int row;
        const char16_t* text;
        const char16_t* code;
        const char16_t* weight;
        std::optional<qsizetype> editIndex;
        bool error;
    } cases[] = {
        // A line without exactly three fields goes into the text box as stored.
        {u"编辑", 1, u"乙\tyi\n", u"", u"", 1, true},
        {u"复制", 1, u"乙\tyi\n", u"", u"", std::nullopt, true},
        {u"编辑", 3, u"丁\tding\t7\tx\n", u"", u"", 3, true},
        {u"编辑", 2, u"丙", u"bing", u"5", 2, false},
        {u"复制", 2, u"丙", u"", u"5", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.entry).toStdString() + " row " + std::to_string(c.row));
        doubleClickRow(0); // a pending edit elsewhere, which the entry moves or drops
        fillEditor(u"旧"_s, u"old"_s, u"9"_s);
        dialogs->messages.clear();

        chooseFromMenu(c.row, QString::fromUtf16(c.entry));
        expectEditor(QString::fromUtf16(c.text), QString::fromUtf16(c.code),
                     QString::fromUtf16(c.weight));
        EXPECT_EQ(window->edit_index(), c.editIndex);
        EXPECT_EQ(errorTexts(),
                  c.error ? std::vector<QString>{wrongFormat} : std::vector<QString>{});
    }
    EXPECT_EQ(phrases(), before);
    EXPECT_EQ(savedBytes(), fileBefore);
}

TEST_F(EditingTest, CorrectedMalformedRowReplacesItsEntry)
{
    startWith(QByteArrayLiteral("甲\tjia\t1\r\n乙\tyi\r\n"));
    chooseFromMenu(1, u"编辑"_s);
    fillEditor(u"乙"_s, u"yi"_s, u"4"_s);
    click("confirm_button");
    EXPECT_EQ(savedBytes(), kHeader + "甲\tjia\t1\r\n乙\tyi\t4\r\n");
}

// ---------------------------------------------------------------------------------------
// The pop-up menu

TEST_F(EditingTest, RightClickBelowTheLastRowSelectsItAndOpensTheMenu)
{
    startWith(kThreeEntries);
    clickRow(0);
    QTableView* list = phraseList();
    const QRect last = list->visualRect(list->model()->index(2, 0));
    ASSERT_LT(last.bottom() + 20, list->viewport()->height());

    window->show_context_menu(QPoint(last.center().x(), last.bottom() + 20));

    EXPECT_EQ(selectedRows(list), std::vector<int>{2});
    EXPECT_EQ(selectedRows(gutter()), std::vector<int>{0}); // the gutter stays put
    QMenu* menu = contextMenu();
    EXPECT_TRUE(menu->isVisible());
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries.append(action->text());
    EXPECT_EQ(entries, (QStringList{u"编辑"_s, u"复制"_s, u"删除"_s}));
    EXPECT_EQ(window->edit_index(), std::nullopt);
    menu->hide();
}

TEST_F(EditingTest, RightClickOnAnEmptyListOpensNothing)
{
    start();
    window->show_context_menu(QPoint(5, 5));
    EXPECT_FALSE(contextMenu()->isVisible());
    EXPECT_TRUE(selectedRows(phraseList()).empty());
}

// ---------------------------------------------------------------------------------------
// Confirming

// With no file yet, each confirm asks where to save; the dialog shows the window as the
// confirm left it before the save.
TEST_F(EditingTest, ConfirmAddsAndChangesThenSaves)
{
    start();
    QString countAtSave;
    std::vector<std::string> phrasesAtSave;
    QStringList rowsAtSave;
    std::vector<int> selectedAtSave;
    dialogs->onSaveDialog = [&] {
        countAtSave = countText();
        phrasesAtSave = phrases();
        rowsAtSave = listRows(phraseList());
        selectedAtSave = selectedRows(phraseList());
    };

    // An addition whose save is cancelled keeps what the confirm showed.
    fillEditor(u"  甲  "_s, u" jia "_s, u"  "_s);
    click("confirm_button");
    EXPECT_EQ(countAtSave, u"共 1 条短语 - 添加成功"_s);
    EXPECT_EQ(countText(), u"共 1 条短语 - 添加成功"_s);
    EXPECT_EQ(phrases(), std::vector<std::string>{"甲\tjia\t3\n"});
    EXPECT_EQ(listRows(phraseList()), QStringList{u"甲\tjia\t3"_s});
    EXPECT_EQ(listRows(gutter()), QStringList{u"   1"_s});
    EXPECT_EQ(statusText(), u"✓"_s);
    expectEditor(QString(), QString(), QString());
    EXPECT_EQ(window->edit_index(), std::nullopt);
    EXPECT_TRUE(logText().contains(u"添加短语：甲 -> jia (权重：3)"_s));

    // A change, saved under the name the dialog gives.
    const QString saved = dir.path(QStringLiteral("saved.txt"));
    dialogs->saveFileAnswers.push_back(saved);
    doubleClickRow(0);
    phraseList()->clearSelection(); // the confirm marks the changed row itself
    codeBox()->setText(u"jb"_s);
    weightBox()->setText(u" 9 "_s);
    click("confirm_button");
    EXPECT_EQ(countAtSave, u"共 1 条短语 - 修改成功"_s);
    EXPECT_EQ(phrasesAtSave, std::vector<std::string>{"甲\tjb\t9\n"});
    EXPECT_EQ(rowsAtSave, QStringList{u"甲\tjb\t9"_s});
    EXPECT_EQ(selectedAtSave, std::vector<int>{0});
    EXPECT_EQ(TempDir::read(saved), kHeader + "甲\tjb\t9\r\n");
    EXPECT_EQ(countText(), u"共 1 条短语，不重复内容 1 条"_s);
    EXPECT_EQ(window->edit_index(), std::nullopt);
    expectEditor(QString(), QString(), QString());
    EXPECT_TRUE(logText().contains(u"修改短语：甲 -> jb (权重：9)"_s));

    // With a file, an addition is written at once.
    fillEditor(u"乙"_s, u"yi"_s, u"abc"_s);
    click("confirm_button");
    EXPECT_EQ(dialogs->saveFileCalls, 2);
    EXPECT_EQ(TempDir::read(saved), kHeader + "甲\tjb\t9\r\n乙\tyi\tabc\r\n");
    EXPECT_EQ(countText(), u"共 2 条短语，不重复内容 2 条"_s);
    EXPECT_TRUE(logText().contains(u"添加短语：乙 -> yi (权重：abc)"_s));
    EXPECT_TRUE(dialogs->messages.empty());
}

// In a long list the user keeps the place of the entry just changed, also when the save
// moves its line.
TEST_F(EditingTest, AChangedEntryStaysSelectedAndInView)
{
    QByteArray entries;
    for (int i = 0; i < 300; ++i)
        entries += QStringLiteral("词%1\tc%1\t1\r\n").arg(i).toUtf8();
    startWith(entries);
    for (const auto& [row, code, expectedRow] :
         {std::tuple{250, u"cc250"_s, 250}, std::tuple{200, u"c10"_s, 10}}) {
        SCOPED_TRACE(row);
        phraseList()->scrollTo(phraseList()->model()->index(row, 0));
        doubleClickRow(row);
        codeBox()->setText(code);
        click("confirm_button");
        // The second change gives the line the code of line 10: the save keeps it there.
        ASSERT_EQ(window->phrase_lines()[expectedRow],
                  QStringLiteral("词%1\t%2\t1\n").arg(row).arg(code).toStdString());
        EXPECT_EQ(selectedRows(phraseList()), std::vector<int>{expectedRow});
        const QRect shown = phraseList()->visualRect(phraseList()->model()->index(expectedRow, 0));
        EXPECT_TRUE(phraseList()->viewport()->rect().intersects(shown)) << "scrolled into view";
    }
}

TEST_F(EditingTest, RefusedConfirmChangesNothing)
{
    startWith(kThreeEntries);
    const QByteArray fileBefore = savedBytes();
    const std::vector<std::string> before = phrases();
    const QString countBefore = countText();

    const struct {
        const char16_t* text;
        const char16_t* code;
        const char16_t* weight;
        const char16_t* error;
    } cases[] = {
        {u"", u"ding", u"4", u"文本内容和输入码不能为空！"},
        {u" \n\u3000\t", u"ding", u"4", u"文本内容和输入码不能为空！"},
        {u"丁", u"", u"4", u"文本内容和输入码不能为空！"},
        {u"丁", u" \u3000 ", u"", u"文本内容和输入码不能为空！"},
        {u"520", u"ding", u"4", u"格式化后的文本内容为空，请检查文本内容或格式化方案！"},
        {u" 12 \n", u"ding", u"", u"格式化后的文本内容为空，请检查文本内容或格式化方案！"},
        {u"丁", u"di\tng", u"4", u"输入码中不能含有制表符或换行符！"},
        {u"丁", u"di\nng", u"4", u"输入码中不能含有制表符或换行符！"},
        {u"丁", u"ding", u"4\t5", u"权重中不能含有制表符或换行符！"},
        {u"丁", u"ding", u"4\r\n5", u"权重中不能含有制表符或换行符！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " | " +
                     QString::fromUtf16(c.code).toStdString() + " | " +
                     QString::fromUtf16(c.weight).toStdString());
        doubleClickRow(1);
        const QString text = QString::fromUtf16(c.text);
        const QString code = QString::fromUtf16(c.code);
        const QString weight = QString::fromUtf16(c.weight);
        fillEditor(text, code, weight);
        dialogs->messages.clear();

        click("confirm_button");

        EXPECT_EQ(errorTexts(), std::vector<QString>{QString::fromUtf16(c.error)});
        expectEditor(text, code, weight);
        EXPECT_EQ(window->edit_index(), std::optional<qsizetype>(1));
        EXPECT_EQ(phrases(), before);
        EXPECT_EQ(countText(), countBefore);
    }
    EXPECT_EQ(savedBytes(), fileBefore);
    EXPECT_FALSE(logText().contains(u"修改短语"_s));
    EXPECT_FALSE(logText().contains(u"添加短语"_s));
}

TEST_F(EditingTest, ModeOutsideTheThreeRefusesEveryText)
{
    dir.write(QStringLiteral("config.json"), QByteArrayLiteral("{\"format_mode\": 5}"));
    startWith(kThreeEntries);
    const QByteArray fileBefore = savedBytes();
    fillEditor(u"丁"_s, u"ding"_s, u"4"_s);

    click("confirm_button");

    EXPECT_EQ(errorTexts(),
              std::vector<QString>{u"格式化后的文本内容为空，请检查文本内容或格式化方案！"_s});
    expectEditor(u"丁"_s, u"ding"_s, u"4"_s);
    EXPECT_EQ(phrases().size(), 3u);
    EXPECT_EQ(savedBytes(), fileBefore);
}

// Changing an entry's code onto another entry's code: the save keeps the later of the
// two lines, in the place of the earlier.
TEST_F(EditingTest, ChangedCodeOntoAnotherEntryKeepsTheLaterLine)
{
    start();
    const struct {
        int row;
        QByteArray expected;
    } cases[] = {
        {0, QByteArrayLiteral("乙\tyi\t2\r\n丙\tbing\t3\r\n")}, // the changed entry goes
        {2, QByteArrayLiteral("甲\tjia\t1\r\n丙\tyi\t3\r\n")},  // the changed entry stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        startWith(kThreeEntries);
        doubleClickRow(c.row);
        codeBox()->setText(u"yi"_s);
        click("confirm_button");
        EXPECT_EQ(savedBytes(), kHeader + c.expected);
    }
}

// ---------------------------------------------------------------------------------------
// Deleting

TEST_F(EditingTest, DeleteReachesTheFileWithTheNextSave)
{
    startWith(kThreeEntries);
    const QByteArray fileBefore = savedBytes();
    const QString countBefore = countText();

    chooseFromMenu(1, u"删除"_s);

    EXPECT_EQ(phrases(), (std::vector<std::string>{"甲\tjia\t1\n", "丙\tbing\t3\n"}));
    EXPECT_EQ(listRows(phraseList()), (QStringList{u"甲\tjia\t1"_s, u"丙\tbing\t3"_s}));
    EXPECT_EQ(listRows(gutter()), (QStringList{u"   1"_s, u"   2"_s}));
    EXPECT_EQ(countText(), countBefore);
    EXPECT_EQ(savedBytes(), fileBefore);
    EXPECT_TRUE(logText().contains(u"删除短语：乙\tyi\t2"_s));
    EXPECT_TRUE(dialogs->messages.empty());

    click("save_button");
    EXPECT_EQ(savedBytes(), kHeader + "甲\tjia\t1\r\n丙\tbing\t3\r\n");
    EXPECT_EQ(countText(), u"共 2 条短语，不重复内容 2 条"_s);
}

// A pending edit follows its entry when a row above it goes, and ends with its row.
TEST_F(EditingTest, PendingEditAcrossADelete)
{
    start();
    const struct {
        int editRow;
        int deleteRow;
        std::optional<qsizetype> indexAfterDelete;
        QByteArray expected;
        const char16_t* logLine;
    } cases[] = {
        {2, 0, 1, QByteArrayLiteral("乙\tyi\t2\r\n丙\tbb\t3\r\n"), u"修改短语：丙 -> bb (权重：3)"},
        {1, 1, std::nullopt, QByteArrayLiteral("甲\tjia\t1\r\n丙\tbing\t3\r\n乙\tbb\t2\r\n"),
         u"添加短语：乙 -> bb (权重：2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editRow);
        startWith(kThreeEntries);
        doubleClickRow(c.editRow);
        chooseFromMenu(c.deleteRow, u"删除"_s);
        EXPECT_EQ(window->edit_index(), c.indexAfterDelete);

        codeBox()->setText(u"bb"_s);
        click("confirm_button");
        EXPECT_EQ(savedBytes(), kHeader + c.expected);
        EXPECT_TRUE(logText().contains(QString::fromUtf16(c.logLine)));
    }
}

// ---------------------------------------------------------------------------------------
// The weight auto-fill

TEST_F(EditingTest, TypingTheCodeFillsABlankWeight)
{
    start();
    const struct {
        const char16_t* weight;
        const char16_t* expected;
    } cases[] = {
        {u"", u"3"},
        {u"  ", u"3"},
        {u"7", u"7"},
        {u" abc", u" abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.weight).toStdString());
        fillEditor(u"词"_s, QString(), QString::fromUtf16(c.weight));
        QTest::keyClicks(codeBox(), u"ci"_s);
        EXPECT_EQ(codeBox()->text(), u"ci"_s);
        EXPECT_EQ(weightBox()->text(), QString::fromUtf16(c.expected));
    }

    // Typing in the text box fills it too, once a code is there.
    fillEditor(QString(), u"ci"_s, QString());
    QTest::keyClicks(textBox(), u"ab"_s);
    EXPECT_EQ(weightBox()->text(), u"3"_s);

    // Without a text nothing is filled; typing in the weight box runs nothing.
    fillEditor(QString(), QString(), QString());
    QTest::keyClicks(codeBox(), u"ci"_s);
    EXPECT_EQ(weightBox()->text(), QString());
    textBox()->setPlainText(u"词"_s);
    QTest::keyClicks(weightBox(), u" "_s);
    EXPECT_EQ(weightBox()->text(), u" "_s);
}

// The paste request runs the auto-fill before the pasted text is in the box.
TEST_F(EditingTest, PasteFillsTheWeightBeforeThePastedTextArrives)
{
    start();
    QGuiApplication::clipboard()->setText(u"粘贴"_s);

    const struct {
        const char* box;
        const char16_t* text;
        const char16_t* code;
    } cases[] = {
        {"code_box", u"词", u"c"},
        {"text_box", u"词", u"c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        fillEditor(QString::fromUtf16(c.text), QString::fromUtf16(c.code), QString());
        QWidget* box = widget<QWidget>(c.box);
        std::optional<QString> weightWhenPasted;
        const auto record = [&] {
            if (!weightWhenPasted)
                weightWhenPasted = weightBox()->text();
        };
        QMetaObject::Connection connection =
            box == codeBox()
                ? QObject::connect(codeBox(), &QLineEdit::textChanged, box, record)
                : QObject::connect(textBox(), &QPlainTextEdit::textChanged, box, record);

        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QObject::disconnect(connection);

        ASSERT_TRUE(weightWhenPasted.has_value()) << "nothing was pasted";
        EXPECT_EQ(*weightWhenPasted, u"3"_s);
        EXPECT_TRUE(
            (box == codeBox() ? codeBox()->text() : textBox()->toPlainText()).contains(u"粘贴"_s));
    }
}

// ---------------------------------------------------------------------------------------
// Format modes

class FormatModeTest : public EditingTest {
protected:
    int storedMode() const
    {
        return QJsonDocument::fromJson(TempDir::read(dir.path(QStringLiteral("config.json"))))
            .object()
            .value(QStringLiteral("format_mode"))
            .toInt(-1);
    }
};

TEST_F(FormatModeTest, EveryClickSwitchesLogsAndStores)
{
    start();
    QTest::mouseClick(widget<QRadioButton>("rb_format3"), Qt::LeftButton);
    EXPECT_EQ(window->format_mode(), 3);
    EXPECT_EQ(storedMode(), 3);
    EXPECT_EQ(logText().count(u"切换格式化方案为: 3"_s), 1);

    // A click on the selected button runs the switch again, and stores again.
    dir.write(QStringLiteral("config.json"), QByteArrayLiteral("{\"format_mode\": 1}"));
    QTest::mouseClick(widget<QRadioButton>("rb_format3"), Qt::LeftButton);
    EXPECT_TRUE(widget<QRadioButton>("rb_format3")->isChecked());
    EXPECT_EQ(storedMode(), 3);
    EXPECT_EQ(logText().count(u"切换格式化方案为: 3"_s), 2);
}

TEST_F(FormatModeTest, StartUpSelectsTheStoredModeWithoutSwitching)
{
    const QByteArray config =
        QByteArrayLiteral("{\r\n  \"last_file\": \"\",\r\n  \"format_mode\": 2\r\n}");
    dir.write(QStringLiteral("config.json"), config);
    start();
    EXPECT_FALSE(widget<QRadioButton>("rb_format1")->isChecked());
    EXPECT_TRUE(widget<QRadioButton>("rb_format2")->isChecked());
    EXPECT_FALSE(widget<QRadioButton>("rb_format3")->isChecked());
    EXPECT_EQ(window->format_mode(), 2);
    EXPECT_EQ(TempDir::read(dir.path(QStringLiteral("config.json"))), config);
    EXPECT_FALSE(logText().contains(u"切换格式化方案为"_s));
}

TEST_F(FormatModeTest, TwoLineTextIsStoredByTheMode)
{
    startWith(QByteArray());
    QTest::mouseClick(widget<QRadioButton>("rb_format3"), Qt::LeftButton);
    fillEditor(u"第一行\n  第二行"_s, u"dy"_s, QString());
    click("confirm_button");
    EXPECT_EQ(phrases(), std::vector<std::string>{"第一行\u2029\u3000\u3000第二行\tdy\t3\n"});
    EXPECT_EQ(savedBytes(), kHeader + "第一行\u2029\u3000\u3000第二行\tdy\t3\r\n");

    // Loaded back, the stored text shows over two lines and is indented afresh by the
    // mode in force when it is confirmed.
    doubleClickRow(0);
    EXPECT_EQ(textBox()->toPlainText(), u"第一行\n\u3000\u3000第二行"_s);
    QTest::mouseClick(widget<QRadioButton>("rb_format2"), Qt::LeftButton);
    click("confirm_button");
    EXPECT_EQ(savedBytes(), kHeader + "\u3000\u3000第一行\u2029\u3000\u3000第二行\tdy\t3\r\n");
}

// A stored text is one line for formatting: confirmed again in the mode it was stored
// in it comes back unchanged; in another mode only its first line's indentation changes.
TEST_F(FormatModeTest, AStoredTextKeepsItsFormWhenConfirmedAgain)
{
    const QString indent = u"\u3000\u3000"_s;
    const QString storedMode1 = u"甲\u2029乙"_s;
    const QString storedMode2 = indent + u"甲\u2029"_s + indent + u"乙"_s;
    const QString storedMode3 = u"甲\u2029"_s + indent + u"乙"_s;
    const struct {
        QString stored;
        const char* modeButton;
        QString expected;
    } cases[] = {
        {storedMode3, "rb_format1", storedMode3},          {storedMode3, "rb_format2", storedMode2},
        {storedMode3, "rb_format3", storedMode3},          {storedMode1, "rb_format1", storedMode1},
        {storedMode1, "rb_format2", indent + storedMode1}, {storedMode1, "rb_format3", storedMode1},
        {storedMode2, "rb_format1", storedMode3},          {storedMode2, "rb_format2", storedMode2},
        {storedMode2, "rb_format3", storedMode3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString() + " confirmed with " + c.modeButton);
        startWith((c.stored + u"\tjy\t5\r\n"_s).toUtf8());
        QTest::mouseClick(widget<QRadioButton>(c.modeButton), Qt::LeftButton);
        doubleClickRow(0);
        // Shown over two lines, as the phrase reads.
        EXPECT_EQ(textBox()->toPlainText().count(u'\n'), 1);

        click("confirm_button");

        EXPECT_EQ(savedBytes(), kHeader + (c.expected + u"\tjy\t5\r\n"_s).toUtf8());
    }
}

// Lines the user breaks, with Enter or Shift+Enter, are lines of the phrase and are
// indented by the mode, also inside a stored text.
TEST_F(FormatModeTest, LinesTypedIntoAStoredTextAreIndentedByTheMode)
{
    startWith(QByteArrayLiteral("甲\u2029乙\tjy\t5\r\n"));
    QTest::mouseClick(widget<QRadioButton>("rb_format2"), Qt::LeftButton);
    doubleClickRow(0);
    textBox()->setFocus();
    textBox()->moveCursor(QTextCursor::End);
    QTest::keyClick(textBox(), Qt::Key_Return, Qt::ShiftModifier);
    textBox()->insertPlainText(u"丙"_s);
    QTest::keyClick(textBox(), Qt::Key_Return);
    textBox()->insertPlainText(u"丁"_s);

    click("confirm_button");

    EXPECT_EQ(savedBytes(),
              kHeader +
                  "\u3000\u3000甲\u2029乙\u2029\u3000\u3000丙\u2029\u3000\u3000丁\tjy\t5\r\n");
}

// ---------------------------------------------------------------------------------------
// The views follow the document

// Changes made through the document alone, with no command of the window, reach the list,
// its gutter, the count label, the title and the edit mark.
TEST_F(EditingTest, TheViewsFollowChangesMadeThroughTheDocument)
{
    startWith(kThreeEntries);
    PhraseDocument* document = window->document();
    doubleClickRow(2);
    ASSERT_EQ(window->edit_index(), 2);
    QLabel* mark = widget<QLabel>("edit_indicator");
    ASSERT_TRUE(QTest::qWaitFor([&] { return mark->text().contains(u"3"_s); }, 2000));

    ASSERT_TRUE(document->change(
        u"add"_s, [](PhraseDocument::Edit& edit) { edit.append("丁\tding\t4\r\n"); },
        PhraseDocument::SaveWhen::Later));
    EXPECT_EQ(listRows(phraseList()).size(), 4);
    EXPECT_EQ(listRows(gutter()).size(), 4);
    EXPECT_EQ(listRows(phraseList()).back(), u"丁\tding\t4"_s);

    ASSERT_TRUE(document->change(
        u"delete"_s, [](PhraseDocument::Edit& edit) { edit.removeAt(0); },
        PhraseDocument::SaveWhen::Later));
    EXPECT_EQ(listRows(phraseList()).size(), 3);
    EXPECT_EQ(listRows(gutter()).size(), 3);
    EXPECT_EQ(window->edit_index(), 1) << "the entry loaded for change followed its line";
    EXPECT_TRUE(QTest::qWaitFor([&] { return mark->text().contains(u"2"_s); }, 2000))
        << mark->text().toStdString();

    const QString other = writePhraseFile(u"other.txt"_s, "戊\twu\t1\r\n戊\twu\t1\r\n");
    document->open(other);
    EXPECT_EQ(listRows(phraseList()), QStringList{u"戊\twu\t1"_s});
    EXPECT_EQ(countText(), u"共 1 条短语，不重复内容 1 条"_s);
    EXPECT_EQ(window->windowTitle(), u"Tovalune - "_s + shownPath(other));
    EXPECT_FALSE(window->edit_index().has_value());

    document->save();
    EXPECT_EQ(statusText(), u"✓"_s);
    EXPECT_EQ(TempDir::read(other), kHeader + "戊\twu\t1\r\n") << "saved as the save button does";
}

} // namespace
} // namespace tovalune::testing
