// The window's parts on their own: the editor's format buttons and weight auto-fill,
// the preview line's one update per event, and Rime's status without a Rime.

#include "app/document/phrase_document.h"
#include "app/editor/code_preview_line.h"
#include "app/editor/editor_pane.h"
#include "app/status/rime_status.h"
#include "app/status/status_notices.h"
#include "phrases/phrase_line.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tovalune::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// Drives the editor pane, the code preview line and the Rime status directly, with no main window
// around them. Each test hangs its widgets on a bare parent QWidget, changes them through setters
// or simulated input, and reads the result back from getters, signal spies or child widgets found
// by object name. The pane reacts within the call, so its tests check at once. The preview reacts
// later, so its tests must run the event loop before they look at the signal count or the label
// text.
const char* const kRadioNames[] = {"rb_format1", "rb_format2", "rb_format3"};

class EditorPaneTest : public ::testing::Test {
protected:
    template <typename T> T* widget(const char* name) const
    {
        // The lookup matches both object name and type, so a renamed widget or one of another
        // class gives null. ASSERT_NE cannot stand here because it needs a function returning
        // void.
        T* found = parent.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Null means that no button may be checked. The null test comes first in the expected value so
    // that strcmp never receives a null pointer.
    void expectChecked(const char* checkedName) const
    {
        for (const char* name : kRadioNames)
            EXPECT_EQ(widget<QRadioButton>(name)->isChecked(),
                      checkedName != nullptr && std::strcmp(name, checkedName) == 0)
                << name;
    }

    QWidget parent;
    // Owned by `parent`, which has to be declared first because this initializer passes its
    // address.
    EditorPane* pane = new EditorPane(&parent);
};

TEST_F(EditorPaneTest, AStoredFormatModeSelectsItsButtonOrNone)
{
    // The order matters, since one pane runs through all cases: 0 follows 3, so the button checked
    // for 3 must be cleared again.
    const struct {
        int mode;
        const char* checked;
    } cases[] = {{1, "rb_format1"}, {2, "rb_format2"}, {3, "rb_format3"},
                 {0, nullptr},      {5, nullptr},      {-2, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QSignalSpy clicked(pane, &EditorPane::formatModeClicked);
        pane->setFormatMode(c.mode);
        EXPECT_EQ(pane->formatMode(), c.mode);
        EXPECT_EQ(pane->clickedFormatMode(), c.mode);
        expectChecked(c.checked);
        EXPECT_EQ(clicked.count(), 0) << "a stored mode is not the user's choice";
    }
}

TEST_F(EditorPaneTest, AClickIsUsedOnceTheWindowAppliesIt)
{
    // Mode 5 has no button, so the click on the third one leaves two values apart: the clicked
    // mode is 3 while the mode in use stays 5 until it is applied.
    pane->setFormatMode(5);
    QSignalSpy clicked(pane, &EditorPane::formatModeClicked);
    widget<QRadioButton>("rb_format3")->click();
    // Fatal, because reading the first signal's argument below needs an entry in the spy.
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 3);
    EXPECT_EQ(pane->formatMode(), 5);
    EXPECT_EQ(pane->clickedFormatMode(), 3);
    expectChecked("rb_format3");
    pane->applyClickedFormatMode();
    EXPECT_EQ(pane->formatMode(), 3);
    // The button already selected announces its click too.
    widget<QRadioButton>("rb_format3")->click();
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(EditorPaneTest, TheWeightIsFilledOnceTextAndCodeAreGiven)
{
    const QString filled = kDefaultWeight;
    // `{}` gives a null QString, which compares equal to an empty one. A weight of one space
    // counts as missing and is replaced, while "7" is kept.
    const struct {
        const char* name;
        QString text;
        QString code;
        QString weight;
        QString expected;
    } boxes[] = {
        {"text and code", u"中文"_s, u"khk"_s, {}, filled},
        {"no code", u"中文"_s, {}, {}, {}},
        {"no text", {}, u"khk"_s, {}, {}},
        {"blank text", u" \n "_s, u"khk"_s, {}, {}},
        {"blank code", u"中文"_s, u"  "_s, {}, {}},
        {"a weight given", u"中文"_s, u"khk"_s, u"7"_s, u"7"_s},
        {"a blank weight", u"中文"_s, u"khk"_s, u" "_s, filled},
    };
    QLineEdit* codeBox = widget<QLineEdit>("code_box");
    QPlainTextEdit* textBox = widget<QPlainTextEdit>("text_box");
    // Shift types no character, so in the first two triggers the key release alone has to cause
    // the fill.
    const struct {
        const char* name;
        std::function<void()> act;
    } triggers[] = {
        {"key release in the code box", [&] { QTest::keyRelease(codeBox, Qt::Key_Shift); }},
        {"key release in the text box", [&] { QTest::keyRelease(textBox, Qt::Key_Shift); }},
        // The paste announces itself on the key press, before any release.
        {"paste in the code box",
         [&] { QTest::keyPress(codeBox, Qt::Key_V, Qt::ControlModifier); }},
    };
    for (const auto& trigger : triggers) {
        for (const auto& c : boxes) {
            SCOPED_TRACE(std::string(trigger.name) + ", " + c.name);
            pane->clear();
            pane->setFields(c.text, c.code, c.weight);
            EXPECT_EQ(pane->weight(), c.weight) << "nothing is filled in before the user acts";
            trigger.act();
            EXPECT_EQ(pane->weight(), c.expected);
        }
    }
}

TEST(CodePreviewLineTest, ChangesInOneEventGiveOneUpdate)
{
    QWidget parent;
    PhraseDocument document(QString(), nullptr);
    auto* editor = new EditorPane(&parent);
    auto* line = new CodePreviewLine(&document, editor, &parent);
    QSignalSpy updating(line, &CodePreviewLine::updating);
    // A row loaded into the boxes: three changes of the editor, one of the document.
    editor->setFields(u"甲"_s, u"jia"_s, u"3"_s);
    document.setEditIndex(std::nullopt);
    line->schedule();
    line->setMaxCodeLength(4);
    line->setRimeReadsFile(false);
    line->schedule();
    EXPECT_EQ(updating.count(), 0) << "the update waits until the event is handled";
    EXPECT_TRUE(QTest::qWaitFor([&] { return updating.count() > 0; }, 2000));
    // The wait above ends at the first update. This pass lets a second one that is already queued
    // arrive, so that the exact count below would expose it.
    QCoreApplication::processEvents();
    EXPECT_EQ(updating.count(), 1);
    EXPECT_EQ(line->maxCodeLength(), 4);
    EXPECT_EQ(parent.findChild<QLabel*>(u"code_preview"_s)->text(), u"当前方案不加载此文件"_s);
}

TEST(CodePreviewLineTest, ReadsTheEditorAndTheTableItFollows)
{
    QWidget parent;
    PhraseDocument document(QString(), nullptr);
    auto* editor = new EditorPane(&parent);
    auto* line = new CodePreviewLine(&document, editor, &parent);
    auto* preview = parent.findChild<QLabel*>(u"code_preview"_s);
    // Polls for up to two seconds, because the label changes only after the event loop has run; on
    // a timeout it prints the actual text, then the expected one.
    const auto expectPreview = [&](const QString& expected) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview->text() == expected; }, 2000))
            << preview->text().toStdString() << " / " << expected.toStdString();
    };
    // The text as a confirm would store it: its lines indented by the editor's format mode.
    editor->setFormatMode(2);
    editor->setFields(u"第一\n第二"_s, u"zjia"_s, u"3"_s);
    expectPreview(u"Rime：不给出（以 z 开头的码用于反查）"_s);
    line->setReverseLookupKey(QString());
    expectPreview(u"Rime：1）【第一↵\u3000\u3000第二】"_s);
    line->setReverseLookupKey(u"o"_s);
    EXPECT_EQ(line->reverseLookupKey(), u"o"_s);
    expectPreview(u"Rime：1）【第一↵\u3000\u3000第二】"_s);
    // Only the code changes here and schedule() is not called, so the new text shows that the
    // preview follows the editor by itself. With the key "o", "zjia" was still offered and "ojia"
    // is not.
    editor->setCode(u"ojia"_s);
    expectPreview(u"Rime：不给出（以 o 开头的码用于反查）"_s);
}

TEST(RimeStatusTest, WithoutARimeNothingIsCheckedAndADeploymentSaysWhy)
{
    QWidget parent;
    auto* notices = new StatusNotices(&parent);
    auto* rime = new RimeStatus(nullptr, std::chrono::seconds(1), notices, &parent);
    EXPECT_FALSE(rime->hasPlatform());
    const RimeStatus::CheckResult result = rime->checkSchema(u"/tmp/custom_phrase.txt"_s);
    // Without a platform the check gives no verdict: the file is not reported as skipped, and no
    // schema is named either.
    EXPECT_FALSE(result.skipsFile);
    EXPECT_FALSE(result.schema.has_value());
    EXPECT_TRUE(rime->schemaToEnable().isEmpty());
    EXPECT_TRUE(notices->stateText(u"rime_check"_s).isEmpty());
    // The check above left its status text empty; an explicit deployment does report the missing
    // frontend, and the notice is already set when the call returns.
    rime->deploy();
    EXPECT_EQ(notices->currentNotice(), u"部署失败：没有找到 Rime 前端"_s);
}

} // namespace
} // namespace tovalune::testing
