#include "app/list/phrase_list_model.h"
#include "app/widgets/row_delegate.h"
#include "window_fixture.h"

#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>

using namespace tovalune::testing;

namespace {

class ListViewTest : public WindowTest {
protected:
    void startWithEntries(int count)
    {
        QByteArray entries;
        for (int i = 1; i <= count; ++i)
            entries += "\xe3\x80\x80\xe3\x80\x80"
                       "词" +
                       QByteArray::number(i) + "\tc" + QByteArray::number(i) + "\t3\r\n";
        writePhraseFile(QStringLiteral("custom_phrase.txt"), entries);
        start();
    }

    QScrollBar* listScrollBar() const { return widget<QScrollBar>("list_scrollbar"); }

    static QRect rowRect(QTableView* view, int row)
    {
        return view->visualRect(view->model()->index(row, 0));
    }

    // The rightmost column in `area` holding a dark pixel of text, or -1.
    static int rightmostInk(const QImage& image, const QRect& area)
    {
        const QRect inside = area.intersected(image.rect());
        for (int x = inside.right(); x >= inside.left(); --x)
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    return x;
        return -1;
    }

    static int selectedRow(QTableView* view)
    {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.constFirst().row();
    }
};

} // namespace

TEST(LineNumberText, NumbersAreRightAlignedInThreeAfterOneSpace)
{
    EXPECT_EQ(tovalune::LineNumberModel::numberText(0), QStringLiteral("   1"));
    EXPECT_EQ(tovalune::LineNumberModel::numberText(11), QStringLiteral("  12"));
    EXPECT_EQ(tovalune::LineNumberModel::numberText(122), QStringLiteral(" 123"));
    EXPECT_EQ(tovalune::LineNumberModel::numberText(999), QStringLiteral(" 1000"));
}

TEST(RowDisplayText, SeparatorsShowAsArrowsAndTheLineEndIsNotDrawn)
{
    const struct {
        QString stored;
        QString drawn;
    } cases[] = {
        {QStringLiteral("A\tx\t3"), QStringLiteral("A\tx\t3")},
        {QStringLiteral("A\tx\t3\n"), QStringLiteral("A\tx\t3")},
        {QStringLiteral("A\u2029\u3000\u3000B\tx\t3\n"),
         QStringLiteral("A\u21b5\u3000\u3000B\tx\t3")},
        {QStringLiteral("A\u2028B"), QStringLiteral("A\u21b5B")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tovalune::rowDisplayText(c.stored), c.drawn) << c.stored.toStdString();
}

TEST(RowFields, EntriesAreSplitAndEverythingElseIsLeftWhole)
{
    const QString huge = QString(100000, QChar(0x957f)); // 长
    const struct {
        QString row;
        std::optional<QStringList> fields; // text, code, weight
    } cases[] = {
        {QStringLiteral("甲\tab\t3"),
         QStringList{QStringLiteral("甲"), QStringLiteral("ab"), QStringLiteral("3")}},
        {QStringLiteral("甲\tab"), QStringList{QStringLiteral("甲"), QStringLiteral("ab"), {}}},
        {QStringLiteral("甲\tab\t"), QStringList{QStringLiteral("甲"), QStringLiteral("ab"), {}}},
        {huge + QStringLiteral("\tab\t3"),
         QStringList{huge, QStringLiteral("ab"), QStringLiteral("3")}},
        {QStringLiteral("甲\tx\tab\t3"), std::nullopt}, // four fields
        {QStringLiteral("\t甲\tab"), std::nullopt},     // no text
        {QStringLiteral("# 注释"), std::nullopt},
        {huge, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<tovalune::RowFields> fields = tovalune::rowFields(c.row);
        SCOPED_TRACE(c.row.left(20).toStdString());
        ASSERT_EQ(fields.has_value(), c.fields.has_value());
        if (fields) {
            EXPECT_EQ((QStringList{fields->text.toString(), fields->code.toString(),
                                   fields->weight.toString()}),
                      *c.fields);
        }
    }
}

// A stored two-line phrase is drawn on its row's one line: ink right of where its first
// line ends, none below the row.
TEST_F(ListViewTest, AMultiLinePhraseIsDrawnOnOneLine)
{
    writePhraseFile(
        QStringLiteral("custom_phrase.txt"),
        "\xe7\xac\xac\xe4\xb8\x80\xe8\xa1\x8c\xe2\x80\xa9\xe7\xac\xac\xe4\xba\x8c\xe8\xa1\x8c"
        "\tdy\t3\r\n"); // 第一行 U+2029 第二行
    start();
    QTableView* list = phraseList();
    const QImage image = list->viewport()->grab().toImage();
    const QRect row = rowRect(list, 0);
    const int firstLineEnd = row.left() + list->fontMetrics().horizontalAdvance(
                                              QStringLiteral("\u7b2c\u4e00\u884c\u21b5"));
    EXPECT_GT(rightmostInk(image, row), firstLineEnd + 4);
    EXPECT_EQ(rightmostInk(image, QRect(QPoint(0, row.bottom() + 1), image.rect().bottomRight())),
              -1);
}

// What is drawn follows the row's text and the width of the pane.
TEST_F(ListViewTest, DrawnRowsFollowTheirTextAndThePaneWidth)
{
    QByteArray longText;
    for (int i = 0; i < 300; ++i)
        longText += "\xe9\x95\xbf"; // 长
    writePhraseFile(QStringLiteral("custom_phrase.txt"),
                    longText + "\tcc\t3\r\n\xe4\xb8\xad\xe5\x9b\xbd\tkhlg\t3\r\n"); // 中国
    start();
    window->show();
    QTableView* list = phraseList();
    const QImage before = list->viewport()->grab().toImage();

    // A wider pane shows more of the long row.
    window->resize(window->width() + 400, window->height());
    QCoreApplication::processEvents();
    const QImage wider = list->viewport()->grab().toImage();
    EXPECT_GT(rightmostInk(wider, rowRect(list, 0)), rightmostInk(before, rowRect(list, 0)) + 50);

    // A changed row shows its new text.
    doubleClickRow(1);
    phraseList()->clearSelection();
    textBox()->setPlainText(QStringLiteral("\u4e16\u754c")); // 世界
    click("confirm_button");
    ASSERT_EQ(listRows(list).value(1), QStringLiteral("\u4e16\u754c\tkhlg\t3"));
    const QImage changed = list->viewport()->grab().toImage();
    EXPECT_NE(changed.copy(rowRect(list, 1)), wider.copy(rowRect(list, 1)));
    EXPECT_EQ(changed.copy(rowRect(list, 0)), wider.copy(rowRect(list, 0)));

    // In a very wide pane the row is still drawn to the pane's edge.
    window->resize(16000, window->height());
    QCoreApplication::processEvents();
    ASSERT_GT(list->viewport()->width(), 3200);
    const QImage huge = list->viewport()->grab().toImage();
    EXPECT_GT(rightmostInk(huge, rowRect(list, 0)), list->viewport()->width() - 40);
}

TEST_F(ListViewTest, RowsShowTrimmedLinesWithTheirNumbers)
{
    startWithEntries(1000);
    EXPECT_EQ(phraseList()->model()->rowCount(), 1000);
    EXPECT_EQ(gutter()->model()->rowCount(), 1000);
    EXPECT_EQ(phraseList()->model()->index(0, 0).data().toString(), QStringLiteral("词1\tc1\t3"));
    EXPECT_EQ(gutter()->model()->index(999, 0).data().toString(), QStringLiteral(" 1000"));
    // The one column fills each view, so right-aligned numbers are in sight, and the rows
    // of both views stand side by side.
    EXPECT_EQ(gutter()->columnWidth(0), gutter()->viewport()->width());
    EXPECT_EQ(phraseList()->columnWidth(0), phraseList()->viewport()->width());
    EXPECT_EQ(gutter()->rowHeight(999), phraseList()->rowHeight(999));
    // The entry keeps its indentation; only the row drops it.
    EXPECT_TRUE(phrases().front().starts_with("\xe3\x80\x80\xe3\x80\x80"));
}

TEST_F(ListViewTest, ClickSelectsTheSameRowInBothListsAndLoadsNothing)
{
    startWithEntries(200);
    // Scroll the lists apart is no longer possible; scroll both far down first.
    listScrollBar()->setValue(50);
    clickRow(57);
    EXPECT_EQ(selectedRow(phraseList()), 57);
    EXPECT_EQ(selectedRow(gutter()), 57);
    EXPECT_EQ(textBox()->toPlainText(), QString());
    EXPECT_FALSE(window->edit_index().has_value());

    // A click in the gutter marks that gutter row only.
    QTableView* numbers = gutter();
    QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {},
                      numbers->visualRect(numbers->model()->index(60, 0)).center());
    EXPECT_EQ(selectedRow(numbers), 60);
    EXPECT_EQ(selectedRow(phraseList()), 57);
}

TEST_F(ListViewTest, BothListsAlwaysScrollTogether)
{
    startWithEntries(500);
    QScrollBar* listBar = phraseList()->verticalScrollBar();
    QScrollBar* gutterBar = gutter()->verticalScrollBar();
    ASSERT_GT(listScrollBar()->maximum(), 100);

    listScrollBar()->setValue(100);
    EXPECT_EQ(listBar->value(), 100);
    EXPECT_EQ(gutterBar->value(), 100);

    // The wheel over one list moves the other with it.
    QWheelEvent wheel(QPointF(5, 5), phraseList()->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(phraseList()->viewport(), &wheel);
    EXPECT_GT(listBar->value(), 100);
    EXPECT_EQ(gutterBar->value(), listBar->value());
    EXPECT_EQ(listScrollBar()->value(), listBar->value());

    gutterBar->setValue(7);
    EXPECT_EQ(listBar->value(), 7);
    EXPECT_EQ(listScrollBar()->value(), 7);

    // A refresh shows the first row again.
    window->update_listbox();
    EXPECT_EQ(listBar->value(), 0);
    EXPECT_EQ(gutterBar->value(), 0);
    EXPECT_EQ(selectedRow(phraseList()), -1);
}

TEST_F(ListViewTest, EachStatusMarkHasItsOwnTimer)
{
    start();
    window->show_status(true, 300);
    EXPECT_EQ(statusText(), QStringLiteral("✓"));
    QTest::qWait(150);
    window->show_status(false, 300);
    EXPECT_EQ(statusText(), QStringLiteral("✗"));
    // The first timer clears the second mark early.
    QTRY_COMPARE_WITH_TIMEOUT(statusText(), QString(), 250);
    QTest::qWait(200);
    EXPECT_EQ(statusText(), QString());
}

TEST_F(ListViewTest, ButtonsNeverTakeTheKeyboardFocus)
{
    start();
    const auto buttons = window->findChildren<QPushButton*>();
    // With the standard code beside the code box, and the 合并… buttons of the sync notices.
    EXPECT_EQ(buttons.size(), 26);
    for (QPushButton* button : buttons)
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->text().toStdString();
    QStringList labels;
    for (QPushButton* button : buttons)
        labels.append(button->text());
    for (const char16_t* label :
         {u"导入", u"保存", u"另存为", u"确认修改", u"清空编辑", u"一键整理", u"添加本条所有键码",
          u"识别头2字4键", u"识别头3字6键", u"识别头4字4键", u"识别头4字8键", u"识别123码6键",
          u"启用…", u"打开 Rime 短语表…", u"部署", u"重新载入", u"保留它们", u"查看", u"恢复"})
        EXPECT_TRUE(labels.contains(QString::fromUtf16(label)));
    EXPECT_TRUE(labels.contains(QStringLiteral("合并…")));
}

// Every change of the window's width goes 1 : 3 to the panes, whatever their widths,
// before and after the user drags the divider; the drag itself moves width freely.
TEST_F(ListViewTest, WidthChangesAreSharedOneToThree)
{
    start();
    auto* splitter = widget<QSplitter>("paned_window");
    const auto paneWidths = [splitter] { return splitter->sizes(); };
    const auto resizeWindowBy = [this](int dx) {
        const int target = window->width() + dx;
        window->resize(target, window->height());
        QTRY_COMPARE(window->width(), target);
    };
    const auto expectShared = [&](const QList<int>& before, int dx) {
        const QList<int> after = paneWidths();
        EXPECT_EQ(after[0] - before[0], dx / 4) << "widened by " << dx;
        EXPECT_EQ(after[1] - before[1], dx - dx / 4) << "widened by " << dx;
    };

    QList<int> before = paneWidths();
    resizeWindowBy(300);
    expectShared(before, 300);
    before = paneWidths();
    resizeWindowBy(-200);
    expectShared(before, -200);

    // Drag the divider 60 pixels to the left, as a user does.
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint grip = handle->rect().center();
    before = paneWidths();
    QMouseEvent press(QEvent::MouseButtonPress, grip, handle->mapToGlobal(grip), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &press);
    const QPoint to = grip - QPoint(60, 0);
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &release);
    ASSERT_EQ(paneWidths()[0], before[0] - 60);
    ASSERT_EQ(paneWidths()[1], before[1] + 60);

    before = paneWidths();
    resizeWindowBy(100);
    expectShared(before, 100);

    // Many one-pixel steps add up to the proportion instead of rounding the same way.
    before = paneWidths();
    for (int step = 0; step < 8; ++step)
        resizeWindowBy(1);
    expectShared(before, 8);
}
// Codes start in one column: a long text is elided in its own column and the code and
// weight of every entry are drawn at the same place; other lines are drawn as they stand.
TEST_F(ListViewTest, CodesAndWeightsLineUpWhateverTheTextsLength)
{
    QByteArray longText;
    for (int i = 0; i < 60; ++i)
        longText += "\xe9\x95\xbf"; // 长
    writePhraseFile(QStringLiteral("custom_phrase.txt"),
                    "\xe7\x94\xb2\tab\t3\r\n" + longText + "\tab\t3\r\n" + longText + "\r\n");
    start();
    window->show();
    window->resize(1400, window->height());
    QCoreApplication::processEvents();
    QTableView* list = phraseList();
    ASSERT_GT(list->viewport()->width(), 250);
    const QImage image = list->viewport()->grab().toImage();
    const QRect shortRow = rowRect(list, 0);
    const QRect longRow = rowRect(list, 1);
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    const tovalune::RowColumns columns =
        tovalune::rowColumns(shortRow.adjusted(margin, 0, -margin, 0), list->fontMetrics());
    const auto codeAndWeight = [&](const QRect& row) {
        return image.copy(
            QRect(columns.code.left(), row.top(), row.right() - columns.code.left(), row.height()));
    };
    EXPECT_EQ(codeAndWeight(shortRow), codeAndWeight(longRow));
    EXPECT_GT(rightmostInk(image, QRect(columns.code.left(), shortRow.top(), columns.code.width(),
                                        shortRow.height())),
              columns.code.left())
        << "the code is drawn in its column";
    // The long text reaches to its column's end and no further.
    const int textInk =
        rightmostInk(image, QRect(longRow.left(), longRow.top(),
                                  columns.code.left() - longRow.left(), longRow.height()));
    EXPECT_GT(textInk, columns.text.right() - list->fontMetrics().horizontalAdvance(u'长') * 2);
    EXPECT_LE(textInk, columns.text.right());
    // A line that is no entry runs on as it stands, past where the columns would be.
    EXPECT_GT(rightmostInk(image, rowRect(list, 2)), columns.weight.left() - 20);
}

// Every number of a large table fits its gutter, drawn whole to the left of the list.
TEST_F(ListViewTest, TheGutterIsAsWideAsTheLargestNumber)
{
    startWithEntries(100000);
    window->show();
    QCoreApplication::processEvents();
    QTableView* numbers = gutter();
    const QString widest = tovalune::LineNumberModel::numberText(99999);
    EXPECT_GE(numbers->viewport()->width(), numbers->fontMetrics().horizontalAdvance(widest));
    EXPECT_EQ(numbers->columnWidth(0), numbers->viewport()->width()) << "nothing cut at the right";
    EXPECT_LE(numbers->geometry().right(), phraseList()->geometry().left());

    phraseList()->scrollToBottom();
    QCoreApplication::processEvents();
    const QImage image = numbers->viewport()->grab().toImage();
    const QRect last = rowRect(numbers, 99999);
    ASSERT_TRUE(last.isValid());
    // Six digits take about six digit widths of ink, ending inside the gutter.
    const int right = rightmostInk(image, last);
    EXPECT_GT(right, 0);
    EXPECT_LT(right, numbers->viewport()->width());
}
