// The notices: passing ones in the status bar (elided with the whole text as the tool
// tip), lasting ones in the message bar above the list (wrapped whole, with their buttons
// and a close button), and the notices read again from the history.

#include "app/status/status_notices.h"
#include "window_fixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

namespace tovalune::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

class StatusNoticesTest : public WindowTest {
protected:
    StatusNotices* notices() const { return window->notices(); }
    ElidedLabel* label(const char* name) const { return widget<ElidedLabel>(name); }
};

TEST_F(StatusNoticesTest, ANoticeAndAStateAtNarrowWidthsNeitherOverlapNorHide)
{
    startWith("甲\tjia\t1\r\n");
    // Longer than any status bar: it is elided wherever it is shown.
    const QString notice =
        u"此文件有 24 条 Rime 条目会在保存时去掉（合并同码 3 条、去掉无权重 21 条）；"
        u"要全部保留，请勾选 设置 → 保留同码多词"_s.repeated(3);
    const QString state =
        u"无法检查当前方案：找不到 /home/用户/.local/share/fcitx5/rime/user.yaml"_s.repeated(2);
    window->show_notice(notice);
    notices()->addStateAction(u"rime_check"_s, {u"打开 Rime 短语表…"_s, u"demo_open"_s, [] {}});
    notices()->setState(u"rime_check"_s, state, {u"demo_open"_s});
    for (const int width : {900, 1400}) {
        SCOPED_TRACE(width);
        window->resize(width, window->height());
        QCoreApplication::processEvents();
        ElidedLabel* shown = label("notice_label");
        auto* lasting = widget<QLabel>("rime_check_label");
        auto* button = widget<QPushButton>("demo_open");
        auto* history = widget<QToolButton>("notice_history_button");
        ASSERT_TRUE(shown->isVisibleTo(window.get()));
        ASSERT_TRUE(lasting->isVisibleTo(window.get()));
        const QRect a(shown->mapTo(window.get(), QPoint()), shown->size());
        const QRect b(lasting->mapTo(window.get(), QPoint()), lasting->size());
        const QRect c(button->mapTo(window.get(), QPoint()), button->size());
        const QRect list(phraseList()->mapTo(window.get(), QPoint()), phraseList()->size());
        EXPECT_FALSE(a.intersects(b)) << "never over each other";
        EXPECT_FALSE(b.intersects(c));
        EXPECT_LE(b.bottom(), list.top()) << "the lasting notice stands above the list";
        EXPECT_LE(c.right(), window->width()) << "its button is inside the window";
        // The whole lasting text is shown, wrapped to as many lines as it needs.
        EXPECT_TRUE(lasting->wordWrap());
        EXPECT_GE(lasting->height(), lasting->heightForWidth(lasting->width()));
        // The history's button ends the status bar.
        const QRect h(history->mapTo(window.get(), QPoint()), history->size());
        EXPECT_GE(h.left(), a.right());
        EXPECT_GE(h.right(), window->width() - 40);
        // The whole text stays with the label; cut short, it is the tool tip.
        EXPECT_EQ(shown->text(), notice);
        if (shown->isElided())
            EXPECT_TRUE(shown->toolTip().contains(notice.toHtmlEscaped()));
        else
            EXPECT_TRUE(shown->toolTip().isEmpty());
    }
    EXPECT_TRUE(label("notice_label")->isElided()) << "this much text cannot fit";

    // Closed by the user, the message goes and the bar with it.
    QTest::mouseClick(widget<QToolButton>("rime_check_close"), Qt::LeftButton);
    EXPECT_EQ(notices()->stateText(u"rime_check"_s), QString());
    EXPECT_FALSE(widget<QWidget>("message_bar")->isVisibleTo(window.get()));
}

TEST_F(StatusNoticesTest, StatesStayUntilClearedAndEveryNoticeCanBeReadAgain)
{
    startWith("甲\tjia\t1\r\n");
    int clicked = 0;
    notices()->addStateAction(u"demo"_s, {u"处理"_s, u"demo_button"_s, [&] { ++clicked; }});
    notices()->setState(u"demo"_s, u"<b>状态</b>"_s, {u"demo_button"_s});
    window->show_notice(u"第一条"_s);
    window->show_notice(u"第二条"_s, 50);
    EXPECT_TRUE(QTest::qWaitFor([this] { return notices()->currentNotice().isEmpty(); }, 2000))
        << "a passing notice may time out";
    EXPECT_EQ(notices()->stateText(u"demo"_s), u"<b>状态</b>"_s) << "a state does not";
    EXPECT_EQ(widget<QLabel>("demo_label")->textFormat(), Qt::PlainText);
    auto* button = widget<QPushButton>("demo_button");
    ASSERT_TRUE(button->isVisibleTo(window.get()));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked, 1);

    notices()->clearState(u"demo"_s);
    EXPECT_EQ(notices()->stateText(u"demo"_s), QString());
    EXPECT_FALSE(button->isVisibleTo(window.get()));

    QTest::mouseClick(widget<QToolButton>("notice_history_button"), Qt::LeftButton);
    auto* history = window->findChild<QPlainTextEdit*>(u"notice_history_text"_s);
    ASSERT_NE(history, nullptr);
    const QStringList lines = history->toPlainText().split(u'\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[lines.size() - 3].endsWith(u" <b>状态</b>"_s));
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(u" 第一条"_s));
    EXPECT_TRUE(lines[lines.size() - 1].endsWith(u" 第二条"_s));
    // It follows what comes while it is open.
    window->show_notice(u"第三条"_s);
    EXPECT_TRUE(history->toPlainText().endsWith(u" 第三条"_s));
}

} // namespace
} // namespace tovalune::testing
