// "一键整理" in the window: the grouped and saved table, its log line, what the user sees
// while the save runs or fails, the entry being edited, and clicks that arrive while the
// command lets the grouped list reach the screen.

#include "window_fixture.h"

#include "base/unicode_text.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>

#include <optional>
#include <string>
#include <vector>

namespace tovalune::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

class OrganizeCommandTest : public WindowTest {
protected:
    // Starts on a phrase file in its own folder, remembered as the last saved file.
    QString startInFolder(const QByteArray& entries)
    {
        QDir(dir.path(QString())).mkdir(QStringLiteral("tables"));
        const QString path = writePhraseFile(QStringLiteral("tables/custom_phrase.txt"), entries);
        dir.write(
            QStringLiteral("config.json"),
            QJsonDocument(QJsonObject{{u"last_file"_s, path}, {u"format_mode"_s, 1}}).toJson());
        start();
        return path;
    }

    // Adds an entry through the editor; with no current file the save dialog is cancelled.
    void confirm(const QString& text, const QString& code, const QString& weight) const
    {
        textBox()->setPlainText(text);
        codeBox()->setText(code);
        weightBox()->setText(weight);
        click("confirm_button");
    }

    static QString organizeLog(qsizetype before, qsizetype after)
    {
        return u"整理短语：原 %1 条，整理后 %2 条，已清空行"_s.arg(before).arg(after);
    }

    // Lines as read back from a file, without the CR of each line end.
    static std::vector<std::string> linesOf(const QByteArray& entries)
    {
        std::vector<std::string> lines;
        for (const QByteArray& line : entries.split('\n'))
            if (!line.isEmpty())
                lines.push_back(QByteArray(line).replace('\r', "").toStdString() + '\n');
        return lines;
    }
};

// ---------------------------------------------------------------------------------------
// Grouping and saving

TEST_F(OrganizeCommandTest, GroupsByTextInCodePointOrderAndSaves)
{
    const struct {
        const char* name;
        QByteArray entries;
        QByteArray saved; // the entries of the saved file, in order
        int before;
    } cases[] = {
        {"mixed",
         QByteArrayLiteral("中文\tc1\t1\r\n"
                           "\r\n"
                           "b\tc2\t1\r\n"
                           "# comment\r\n"
                           "\u3000\u3000中文\tc3\t2\r\n"
                           "𠀀字\tc4\t1\r\n"
                           "only\ttwo\r\n"
                           "B\tc5\t1\r\n"
                           "！号\tc6\t1\r\n"
                           "   \r\n"
                           "a\tb\tc\td\r\n"
                           "中文\tc0\t9 \r\n"
                           "b\tc7\t3"), // no line end
         // Capitals before small letters, Latin before CJK, "！" before a text that
         // starts outside the BMP; inside a group the order of appearance; indented
         // lines and trailing blanks kept as stored.
         QByteArrayLiteral("B\tc5\t1\r\n"
                           "b\tc2\t1\r\n"
                           "b\tc7\t3\r\n"
                           "中文\tc1\t1\r\n"
                           "\u3000\u3000中文\tc3\t2\r\n"
                           "中文\tc0\t9 \r\n"
                           "！号\tc6\t1\r\n"
                           "𠀀字\tc4\t1\r\n"),
         13},
        // Grouped as (A,k1),(A,k2),(B,k1); the save keeps the last k1 where the first was.
        {"same code in two groups", QByteArrayLiteral("A\tk1\t1\r\nB\tk1\t1\r\nA\tk2\t1\r\n"),
         QByteArrayLiteral("B\tk1\t1\r\nA\tk2\t1\r\n"), 3},
        {"empty table", QByteArray(), QByteArray(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startWith(c.entries);
        ASSERT_EQ(static_cast<int>(phrases().size()), c.before);
        const qsizetype logStart = logText().size();

        click("organize_button");

        const std::vector<std::string> expected = linesOf(c.saved);
        EXPECT_EQ(phrases(), expected);
        EXPECT_EQ(savedBytes(), kHeader + c.saved);
        EXPECT_TRUE(dialogs->messages.empty());
        EXPECT_EQ(dialogs->saveFileCalls, 0);
        EXPECT_EQ(statusText(), u"✓"_s);
        EXPECT_TRUE(countText().startsWith(u"共 %1 条短语，"_s.arg(expected.size())))
            << countText().toStdString();
        // The final refresh shows trimmed rows and numbers them all.
        const QStringList rows = listRows(phraseList());
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(expected.size()));
        for (qsizetype row = 0; row < rows.size(); ++row)
            EXPECT_EQ(rows[row], text::trimmed(QString::fromStdString(expected[row])).toString())
                << row;
        EXPECT_EQ(listRows(gutter()).size(), rows.size());
        EXPECT_TRUE(logText().mid(logStart).contains(
            organizeLog(c.before, static_cast<qsizetype>(expected.size()))))
            << logText().mid(logStart).toStdString();
    }
}

TEST_F(OrganizeCommandTest, CancelledSaveAsKeepsTheGroupedLines)
{
    start();
    ASSERT_FALSE(window->current_file_path().has_value());
    // Two texts share a code; with nothing saved, no clean-up drops one of them.
    confirm(u"乙"_s, u"yi"_s, u"1"_s);
    confirm(u"甲"_s, u"yi"_s, u"2"_s);
    confirm(u"乙"_s, u"er"_s, u"3"_s);
    ASSERT_EQ(phrases().size(), 3u);
    const QStringList gutterBefore = listRows(gutter());
    dialogs->saveFileCalls = 0;
    const qsizetype logStart = logText().size();

    QStringList rowsAtDialog;
    QStringList gutterAtDialog;
    QString countAtDialog;
    dialogs->onSaveDialog = [&] {
        rowsAtDialog = listRows(phraseList());
        gutterAtDialog = listRows(gutter());
        countAtDialog = countText();
    };
    click("organize_button");

    EXPECT_EQ(dialogs->saveFileCalls, 1);
    // While the save asks for a name: the grouped lines as stored, line ends included,
    // beside the old numbering.
    EXPECT_EQ(rowsAtDialog, (QStringList{u"乙\tyi\t1\n"_s, u"乙\ter\t3\n"_s, u"甲\tyi\t2\n"_s}));
    EXPECT_EQ(gutterAtDialog, gutterBefore);
    EXPECT_EQ(countAtDialog, u"共 3 条短语 - 整理完成"_s);

    const std::vector<std::string> grouped{"乙\tyi\t1\n", "乙\ter\t3\n", "甲\tyi\t2\n"};
    EXPECT_EQ(phrases(), grouped);
    EXPECT_EQ(countText(), u"共 3 条短语 - 整理完成"_s);
    EXPECT_EQ(statusText(), u"✓"_s);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_TRUE(logText().mid(logStart).contains(organizeLog(3, 3)))
        << logText().mid(logStart).toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("custom_phrase.txt"))));
}

TEST_F(OrganizeCommandTest, UnwritableFileShowsTheFailureBeforeTheLogLine)
{
    const QString path =
        startInFolder(QByteArrayLiteral("A\tk1\t1\r\nB\tk1\t1\r\nA\tk2\t1\r\nmalformed\r\n"));
    ASSERT_EQ(window->current_file_path(), std::optional<QString>(path));
    ASSERT_NO_FATAL_FAILURE(takeFolderAway(QFileInfo(path).absolutePath()));
    // The file is gone: asked first, the user writes all the same.
    dialogs->fileChangedAnswers.push_back(FileChangedAnswer::Overwrite);
    const qsizetype logStart = logText().size();

    // What the user sees at each box and dialog, in order.
    std::vector<std::string> seen;
    const auto snapshot = [&](const QString& what) {
        const bool logged = logText().mid(logStart).contains(u"整理短语"_s);
        seen.push_back((what + u" mark="_s + statusText() + (logged ? u" logged"_s : QString()))
                           .toStdString());
    };
    dialogs->onMessage = [&](const FakeDialogs::Message& message) {
        EXPECT_EQ(message.kind, MessageKind::Error);
        EXPECT_TRUE(message.text.startsWith(u"保存文件时出错："_s)) << message.text.toStdString();
        snapshot(u"error box"_s);
    };
    dialogs->onSaveDialog = [&] { snapshot(u"save dialog"_s); };

    click("organize_button");

    EXPECT_EQ(dialogs->fileChangedQuestions.size(), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"error box mark=✓", "save dialog mark=✗"}));
    // The save's clean-up ran before the write failed, and the log counts after it.
    EXPECT_EQ(phrases(), (std::vector<std::string>{"B\tk1\t1\n", "A\tk2\t1\n"}));
    EXPECT_TRUE(logText().mid(logStart).contains(organizeLog(4, 2)))
        << logText().mid(logStart).toStdString();
    EXPECT_EQ(statusText(), u"✗"_s);
}

// ---------------------------------------------------------------------------------------
// The entry being edited

TEST_F(OrganizeCommandTest, PendingEditFollowsItsEntryOrIsDropped)
{
    const QByteArray entries = QByteArrayLiteral("c\tk3\t1\r\na\tk1\t1\r\nx\r\nb\tk2\t1\r\n");
    const struct {
        int row;
        std::optional<qsizetype> after;
    } cases[] = {
        {0, 2},            // "c" moves to the end
        {3, 1},            // "b" moves up past the dropped line
        {2, std::nullopt}, // the malformed line is gone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        startWith(entries);
        doubleClickRow(c.row);
        ASSERT_EQ(window->edit_index(), std::optional<qsizetype>(c.row));

        click("organize_button");

        EXPECT_EQ(window->edit_index(), c.after);
        if (!c.after)
            continue;
        // Confirming now changes the line that was loaded, wherever it went.
        const std::string loaded = phrases()[static_cast<std::size_t>(*c.after)];
        codeBox()->setText(u"new"_s);
        click("confirm_button");
        const std::string changed = phrases()[static_cast<std::size_t>(*c.after)];
        EXPECT_EQ(changed.substr(0, 2), loaded.substr(0, 2));
        EXPECT_NE(changed.find("\tnew\t"), std::string::npos) << changed;
        EXPECT_EQ(phrases().size(), 3u);
    }
}

// ---------------------------------------------------------------------------------------
// Clicks during the command

TEST_F(OrganizeCommandTest, QueuedClickWaitsUntilOrganizeIsDone)
{
    start();
    confirm(u"乙"_s, u"yi"_s, u"1"_s);
    confirm(u"甲"_s, u"jia"_s, u"1"_s);
    ASSERT_EQ(phrases().size(), 2u);
    dialogs->saveFileCalls = 0;

    // A click on "确认修改" with an entry in the editor, queued before Organize starts.
    textBox()->setPlainText(u"丙"_s);
    codeBox()->setText(u"bing"_s);
    weightBox()->setText(u"1"_s);
    auto* confirmButton = widget<QPushButton>("confirm_button");
    const QPointF inside = QPointF(confirmButton->rect().center());
    const QPointF global = QPointF(confirmButton->mapToGlobal(inside.toPoint()));
    QCoreApplication::postEvent(confirmButton,
                                new QMouseEvent(QEvent::MouseButtonPress, inside, global,
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(confirmButton,
                                new QMouseEvent(QEvent::MouseButtonRelease, inside, global,
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));

    std::vector<std::vector<std::string>> phrasesAtDialog;
    std::vector<bool> addedAtDialog;
    dialogs->onSaveDialog = [&] {
        phrasesAtDialog.push_back(phrases());
        addedAtDialog.push_back(logText().contains(u"添加短语：丙"_s));
    };
    click("organize_button");

    // Organize's own save asked first, with the grouped table and the addition not made.
    ASSERT_EQ(phrasesAtDialog.size(), 1u);
    EXPECT_EQ(phrasesAtDialog[0], (std::vector<std::string>{"乙\tyi\t1\n", "甲\tjia\t1\n"}));
    EXPECT_EQ(addedAtDialog, std::vector<bool>{false});
    EXPECT_EQ(countText(), u"共 2 条短语 - 整理完成"_s);

    // The click is not lost: it is handled once Organize has returned.
    QCoreApplication::processEvents();
    EXPECT_EQ(phrases(),
              (std::vector<std::string>{"乙\tyi\t1\n", "甲\tjia\t1\n", "丙\tbing\t1\n"}));
    EXPECT_EQ(dialogs->saveFileCalls, 2);
}

} // namespace
} // namespace tovalune::testing
