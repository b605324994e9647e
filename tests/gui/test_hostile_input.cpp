// Text from a file or from the user shown by the window is never markup, is never cut
// short by a placeholder it holds, and a huge line costs no more than what is in sight.

#include "app/widgets/plain_tool_tip.h"
#include "app/widgets/row_delegate.h"
#include "app/window/widget_dialogs.h"
#include "window_fixture.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

using namespace tovalune::testing;
using namespace Qt::StringLiterals;

namespace {

// What a QLabel with Qt's automatic text format (a tool tip's) shows for `text`, and
// whether it would draw an image.
struct Shown {
    QString text;
    bool hasImage = false;
    qreal height = 0;
};

Shown shownByLabel(const QString& text, const QFont& font)
{
    QTextDocument document;
    document.setDefaultFont(font);
    if (Qt::mightBeRichText(text))
        document.setHtml(text);
    else
        document.setPlainText(text);
    Shown shown{document.toPlainText(), false, document.documentLayout()->documentSize().height()};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            shown.hasImage = shown.hasImage || fragment.fragment().charFormat().isImageFormat();
    return shown;
}

class HostileInputTest : public WindowTest {
protected:
    // A picture large enough to change the size of whatever draws it.
    QString writePicture() const
    {
        const QString path = dir.path(u"big.png"_s);
        QImage picture(600, 600, QImage::Format_RGB32);
        picture.fill(Qt::red);
        EXPECT_TRUE(picture.save(path));
        return path;
    }

    QString rowToolTip(int row) const
    {
        return phraseList()->model()->index(row, 0).data(Qt::ToolTipRole).toString();
    }

    // Rests the pointer on a row, as the user does, and returns the tool tip shown.
    QString showToolTipOf(int row) const
    {
        QTableView* list = phraseList();
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        return QToolTip::text();
    }
};

} // namespace

// Each phrase shows its own characters in its tool tip: no bold, no large font, no image
// read from the disk.
TEST_F(HostileInputTest, ToolTipsShowPhrasesAsPlainText)
{
    const QString picture = writePicture();
    const QStringList texts = {
        u"<b>粗体</b>"_s,
        u"<font size=7>大字</font>"_s,
        u"<img src=%1>"_s.arg(picture),
        u"<img src=\"file://%1\" width=600>"_s.arg(picture),
        u"&lt;b&gt; &amp; \"引号\" 'x'"_s,
        u"<p style='white-space:pre'>样式</p>"_s,
        u"两  空格\u3000\u3000全角"_s,
        u"第一行\u2029\u3000\u3000第二行<br>"_s,
        u"%1 %2 %% {}"_s,
        u"平常的短语"_s,
    };
    QByteArray entries;
    for (const QString& text : texts)
        entries += text.toUtf8() + "\tab\t3\r\n";
    writePhraseFile(u"custom_phrase.txt"_s, entries);
    start();
    ASSERT_EQ(phraseList()->model()->rowCount(), texts.size());

    const qreal lineHeight = QFontMetricsF(QToolTip::font()).height();
    for (int row = 0; row < texts.size(); ++row) {
        const QString line = texts[row] + u"\tab\t3"_s;
        SCOPED_TRACE(line.toStdString());
        QString expected = line;
        expected.replace(QChar::ParagraphSeparator, u'\n');
        const Shown shown = shownByLabel(rowToolTip(row), QToolTip::font());
        EXPECT_EQ(shown.text.toStdString(), expected.toStdString());
        EXPECT_FALSE(shown.hasImage);
        // About one ordinary line per line of the phrase.
        EXPECT_LT(shown.height, (expected.count(u'\n') + 1) * lineHeight * 2 + 20);
    }

    // What really shows when the pointer rests on the picture's row.
    window->show();
    const QString tip = showToolTipOf(2);
    EXPECT_EQ(tip, rowToolTip(2));
    EXPECT_EQ(shownByLabel(tip, QToolTip::font()).text.toStdString(),
              (texts[2] + u"\tab\t3"_s).toStdString());
    QToolTip::hideText();
}

TEST(PlainToolTip, LongTextIsCutWithAnEllipsisAndNeverInsideACharacter)
{
    const QString emoji = u"\U0001F600"_s; // two UTF-16 units
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QString(tovalune::kToolTipLength, u'a'), QString(tovalune::kToolTipLength, u'a')},
        {QString(tovalune::kToolTipLength + 1, u'<'),
         QString(tovalune::kToolTipLength, u'<') + u"…"_s},
        {QString(tovalune::kToolTipLength - 1, u'b') + emoji + u"c"_s,
         QString(tovalune::kToolTipLength - 1, u'b') + u"…"_s},
        {u"x\r\n"_s, u"x"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        EXPECT_EQ(shownByLabel(tovalune::plainToolTip(c.text), QFont()).text.toStdString(),
                  c.shown.toStdString());
    }
}

// Every message box shows its text as plain text, whatever it quotes.
TEST(PlainTextMessages, MessageBoxesShowTheirTextVerbatim)
{
    const QStringList texts = {
        u"导入文件时出错：/tmp/<b>x</b>/custom_phrase.txt"_s,
        u"保存文件时出错：<img src=/dev/zero>"_s,
        u"<font size=7>大</font> & <i>斜</i>"_s,
    };
    for (const auto kind : {tovalune::MessageKind::Error, tovalune::MessageKind::Warning,
                            tovalune::MessageKind::Information}) {
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            Qt::TextFormat format = Qt::AutoText;
            QString shownText;
            QTimer::singleShot(0, [&] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    auto* box = qobject_cast<QMessageBox*>(widget);
                    if (box == nullptr || !box->isVisible())
                        continue;
                    if (const auto* label = box->findChild<QLabel*>(u"qt_msgbox_label"_s)) {
                        format = label->textFormat();
                        shownText = label->text();
                    }
                    box->accept();
                }
            });
            tovalune::WidgetDialogs().showMessage(nullptr, kind, text);
            EXPECT_EQ(format, Qt::PlainText);
            EXPECT_EQ(shownText.toStdString(), text.toStdString());
        }
    }
}

// The title shows the path of the file as it is.
TEST_F(HostileInputTest, TheTitleShowsThePathAsItIs)
{
    const QStringList folders = {
#ifdef Q_OS_WIN
        // Windows allows no "<", ">" or "*" in a name; entities show a title read as markup.
        u"&lt;b&gt;粗&amp;"_s,
#else
        u"<b>粗</b>"_s, u"<img src=x.png>"_s, u"a[*]b"_s,
#endif
        u"%1%2{}%%"_s};
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        ASSERT_TRUE(QDir(dir.path(QString())).mkpath(folder));
        const QString path = writePhraseFile(folder + u"/custom_phrase.txt"_s, "甲\tjia\t3\r\n");
        dialogs = nullptr;
        window.reset();
        dir.write(u"config.json"_s, u"{\"last_file\": \"%1\"}"_s.arg(path).toUtf8());
        start();
        window->show();
        ASSERT_NE(window->windowHandle(), nullptr);
        // What the title bar shows; a zero-width joiner may stand inside "[*]".
        QString shown = window->windowHandle()->title();
        shown.remove(QChar(0x2060));
        EXPECT_EQ(shown.toStdString(), (u"Tovalune - "_s + shownPath(path)).toStdString());
    }
}

// Placeholders and braces in paths, phrases, codes and weights reach the log as they are.
TEST_F(HostileInputTest, LogLinesKeepPlaceholdersOfPathsAndTexts)
{
    dir.write(u"wubi86.txt"_s, smallWubiTable());
    const QStringList folders = {u"x%1y%2z"_s, u"%%{}"_s, u"%2"_s};
    for (const QString& folder : folders)
        ASSERT_TRUE(QDir(dir.path(QString())).mkpath(folder));
    start();

    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        const QString path =
            writePhraseFile(folder + u"/%1短语{}.txt"_s, "甲\tjia\t3\r\n乙\tyi\t3\r\n");
        dialogs->openFileAnswers.push_back(path);
        window->import_phrases();
        window->save_phrases();
        const QString log = logText();
        EXPECT_TRUE(log.contains(u"导入文件：%1，共 2 条短语"_s.arg(shownPath(path))))
            << log.toStdString();
        EXPECT_TRUE(log.contains(u"保存文件：%1，共 2 条短语"_s.arg(shownPath(path))))
            << log.toStdString();
    }

    const struct {
        QString text;
        QString code;
        QString weight;
    } entries[] = {
        {u"%1中文你好"_s, QString(), QString()},
        {u"%2{}%%中文你好"_s, QString(), QString()},
        {u"%1甲%2"_s, u"%2x"_s, u"%1"_s},
        {u"{}{0}"_s, u"{}"_s, u"%%"_s},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.text.toStdString());
        fillEditor(entry.text, entry.code, entry.weight);
        if (entry.code.isEmpty()) {
            click("add_all_codes_button");
            EXPECT_TRUE(logText().contains(u"为文本 '%1' 添加了 5 种编码"_s.arg(entry.text)))
                << logText().toStdString();
        } else {
            click("confirm_button");
            EXPECT_TRUE(logText().contains(
                u"添加短语：%1 -> %2 (权重：%3)"_s.arg(entry.text, entry.code, entry.weight)))
                << logText().toStdString();
        }
    }
    EXPECT_EQ(dialogs->texts(), QStringList(folders.size(), u"短语导入成功！"_s));
}

// A line of megabytes is drawn cut at the pane's edge like any long row, and its tool
// tip holds only its beginning.
TEST_F(HostileInputTest, AHugeLineIsCutAtThePanesEdge)
{
    // Lines of megabytes, wide and narrow characters, each followed by a row that holds
    // only its first 2,000 repeats, which reach far past the pane's edge.
    // (长; i with a combining acute, two code units for a narrow glyph; a mix.)
    const QList<QByteArray> patterns = {"\xe9\x95\xbf", "i\xcc\x81", "i.\xe9\x95\xbf"};
    QByteArray entries;
    for (const QByteArray& pattern : patterns) {
        entries += pattern.repeated(3'000'000 / pattern.size()) + "\tcc\t3\r\n";
        entries += pattern.repeated(2'000) + "\tcc\t3\r\n";
    }
    writePhraseFile(u"custom_phrase.txt"_s, entries);
    start();
    window->show();
    window->resize(2000, window->height());
    QCoreApplication::processEvents();
    QTableView* list = phraseList();
    ASSERT_GT(list->viewport()->width(), 400);
    ASSERT_EQ(list->model()->rowCount(), 2 * patterns.size());

    // Each huge row looks exactly like the row of its beginning.
    const QImage image = list->viewport()->grab().toImage();
    const auto rowImage = [&](int row) {
        return image.copy(list->visualRect(list->model()->index(row, 0)));
    };
    for (int i = 0; i < patterns.size(); ++i) {
        SCOPED_TRACE(patterns[i].toStdString());
        ASSERT_GT(QFontMetrics(list->font())
                      .horizontalAdvance(QString::fromUtf8(patterns[i].repeated(2'000))),
                  2 * list->viewport()->width());
        EXPECT_EQ(rowImage(2 * i), rowImage(2 * i + 1));
        // and is drawn up to the pane's edge.
        const QImage drawn = rowImage(2 * i);
        int inkRight = -1;
        for (int x = 0; x < drawn.width(); ++x)
            for (int y = 0; y < drawn.height(); ++y)
                if (qGray(drawn.pixel(x, y)) < 128)
                    inkRight = x;
        EXPECT_GT(inkRight, drawn.width() - 20);
    }
    EXPECT_NE(rowImage(0), rowImage(2));
    EXPECT_NE(rowImage(0),
              image.copy(QRect(0, list->visualRect(list->model()->index(5, 0)).bottom() + 1,
                               image.width(), rowImage(0).height())));

    const QString tip = rowToolTip(0);
    EXPECT_LT(tip.size(), tovalune::kToolTipLength + 100);
    EXPECT_TRUE(shownByLabel(tip, QFont()).text.endsWith(u"长…"_s));
}

// What is kept of a long row fills the pane however narrow its characters are, stays
// within a bound set by the width alone, and never ends in half a character.
TEST(VisibleRowPart, KeepsWhatCanFillTheWidthAndLittleMore)
{
    QFont small;
    small.setPixelSize(6);
    const QString emoji = u"\U0001F600"_s;
    const QStringList texts = {QString(100'000, u'i'),      QString(100'000, u'.'),
                               QString(100'000, u'\u957f'), emoji.repeated(50'000),
                               u"a\tb"_s.repeated(30'000),  u"i"_s + emoji.repeated(50'000)};
    for (const QFont& font : {QFont(), small}) {
        const QFontMetrics metrics(font);
        for (const int width : {40, 900, 5000}) {
            for (const QString& text : texts) {
                for (const bool rightAligned : {false, true}) {
                    SCOPED_TRACE(text.left(3).toStdString() + " width " + std::to_string(width) +
                                 (rightAligned ? " right" : " left"));
                    const QString part = tovalune::visibleRowPart(text, width, rightAligned);
                    EXPECT_LE(part.size(), 2 * width + 16);
                    EXPECT_TRUE(rightAligned ? text.endsWith(part) : text.startsWith(part));
                    EXPECT_FALSE(part.front().isLowSurrogate());
                    EXPECT_FALSE(part.back().isHighSurrogate());
                    EXPECT_GE(metrics.horizontalAdvance(part), width);
                }
            }
        }
    }
    EXPECT_EQ(tovalune::visibleRowPart(u"短的\t行"_s, 40, false), u"短的\t行"_s);
}
