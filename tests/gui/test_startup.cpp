/*
 * Builds the main window against files prepared in a temporary folder and checks what the user
 * would meet at start-up: title, phrase count, format buttons, dialogs, notices, log and standard
 * output. Settings, phrase and table files have to be in place before the window is constructed,
 * because they are read during construction or start(). Most tests use start(); those needing a
 * changed environment or their own table file construct the window by hand and keep a plain
 * pointer to the fake dialogs, which the window then owns. Table-driven tests drop the previous
 * window before they change the files, so each case begins afresh.
 */
#include "app/status/status_notices.h"
#include "window_fixture.h"

#include <QAction>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>

using namespace tovalune::testing;
using tovalune::MessageKind;

namespace {

class StartupTest : public WindowTest {
protected:
    // Starts the window and returns what it wrote to standard output.
    QString startCapturingStdout()
    {
        ::testing::internal::CaptureStdout();
        // Capturing has to begin before this call, since the messages of interest are printed
        // while the window starts. GoogleTest allows one stdout capture at a time, so each capture
        // must be ended by its matching Get call before another begins.
        start();
        return QString::fromStdString(::testing::internal::GetCapturedStdout());
    }
};

} // namespace

TEST_F(StartupTest, WithoutSettingsOpensTheDefaultFileQuietly)
{
    const QString out = startCapturingStdout();
    EXPECT_EQ(out, QString());
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("Tovalune - %1")
                  .arg(shownPath(dir.path(QStringLiteral("custom_phrase.txt")))));
    EXPECT_EQ(countText(), QStringLiteral("共 0 条短语"));
    // The title already names the default file, but the current path stays unset until a file has
    // really been loaded.
    EXPECT_FALSE(window->current_file_path().has_value());
    EXPECT_EQ(window->format_mode(), 1);
    EXPECT_TRUE(widget<QRadioButton>("rb_format1")->isChecked());
    EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("config.json"))));
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(logText().contains(QStringLiteral(" - INFO - 程序启动\r\n")));
}

// Each row writes one config.json and states what start-up makes of it. The keys are judged
// separately: a numeric last_file falls back to the default file while format_mode 3 beside it
// still counts.
TEST_F(StartupTest, SettingsVariants)
{
    struct Case {
        const char* name;
        QByteArray config;
        bool lastFileChosen;
        // The expected format_mode(), which is not limited to the modes that have a button: 5 is
        // kept as 5 and leaves all three buttons unchecked, whereas the text "2" falls back to 1.
        int mode;
        const char* checkedButton; // nullptr: none checked
        // True when the file as a whole is rejected, in which case both failure lines are expected
        // on standard output. Valid JSON with an array at its root counts as such a failure, as do
        // a leading byte-order mark and an empty file; a single value of the wrong type does not.
        bool readFailure;
    };
    const QString existing = writePhraseFile(QStringLiteral("saved.txt"), "词\tci\t3\n");
    const QByteArray existingJson = existing.toUtf8(); // a temporary path needs no escaping
    const Case cases[] = {
        {"both keys", "{\"last_file\": \"" + existingJson + "\", \"format_mode\": 2}", true, 2,
         "rb_format2", false},
        {"last file gone", "{\"last_file\": \"/nowhere/x.txt\"}", false, 1, "rb_format1", false},
        {"last file empty", "{\"last_file\": \"\"}", false, 1, "rb_format1", false},
        {"last file a number", "{\"last_file\": 3, \"format_mode\": 3}", false, 3, "rb_format3",
         false},
        {"mode outside 1 to 3", "{\"format_mode\": 5}", false, 5, nullptr, false},
        {"mode as text", "{\"format_mode\": \"2\"}", false, 1, "rb_format1", false},
        {"not JSON", "{last_file", false, 1, "rb_format1", true},
        {"an array", "[1, 2]", false, 1, "rb_format1", true},
        {"byte-order mark", "\xef\xbb\xbf{\"format_mode\": 2}", false, 1, "rb_format1", true},
        {"empty", "", false, 1, "rb_format1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old window goes first, so that nothing of the previous case is alive when its
        // settings file is replaced.
        window.reset();
        dir.write(QStringLiteral("config.json"), c.config);
        const QString out = startCapturingStdout();
        const QString expectedFile =
            c.lastFileChosen ? existing : dir.path(QStringLiteral("custom_phrase.txt"));
        EXPECT_EQ(window->windowTitle(),
                  QStringLiteral("Tovalune - %1").arg(shownPath(expectedFile)));
        EXPECT_EQ(window->format_mode(), c.mode);
        for (const char* name : {"rb_format1", "rb_format2", "rb_format3"}) {
            // The null test must stay first: building or comparing a std::string from a null
            // pointer is undefined.
            const bool expectChecked = c.checkedButton && std::string(name) == c.checkedButton;
            EXPECT_EQ(widget<QRadioButton>(name)->isChecked(), expectChecked) << name;
        }
        EXPECT_EQ(out.contains(QStringLiteral("读取配置文件失败: ")), c.readFailure)
            << out.toStdString();
        EXPECT_EQ(out.contains(QStringLiteral("加载格式化方案失败: ")), c.readFailure);
        // Start-up never writes the settings file.
        EXPECT_EQ(TempDir::read(dir.path(QStringLiteral("config.json"))), c.config);
        // Restoring the saved mode must not be logged as though the user had switched it.
        EXPECT_FALSE(logText().contains(QStringLiteral("切换格式化方案为")));
    }
}

// Values the program cannot use are said once, on standard output and in the status bar,
// and the value used instead is the one named: a negative backup count keeps the default
// backups rather than turning them off.
TEST_F(StartupTest, UnusableSettingsAreSaidOnceAndTheNamedValueIsUsed)
{
    // Gives the save at the end of the test an existing file to copy into the backups.
    writePhraseFile(QStringLiteral("custom_phrase.txt"), "词\tci\t3\n");
    dir.write(QStringLiteral("config.json"),
              R"({"backup_count": -5, "deploy_after_save": "yes", "keep_all_entries": 2})");
    const QString out = startCapturingStdout();

    // The order matters, because the status text is compared with these sentences joined by "；".
    const QStringList reports = {
        QStringLiteral(
            "配置文件中 backup_count 的值 -5 无法使用（应为 0 到 1000 的整数），改用 50"),
        QStringLiteral("配置文件中 deploy_after_save 的值 \"yes\" 无法使用（应为 true 或 false），"
                       "改用 false"),
        QStringLiteral(
            "配置文件中 keep_all_entries 的值 2 无法使用（应为 true 或 false），改用 false"),
    };
    // Counting, rather than searching, catches a report printed twice, and the added newline makes
    // the match reach the end of the printed line.
    for (const QString& report : reports)
        EXPECT_EQ(out.count(report + u'\n'), 1) << out.toStdString();
    // Said until the user has read it.
    EXPECT_EQ(window->notices()->stateText(QStringLiteral("settings_notice")),
              reports.join(QStringLiteral("；")));
    QTest::mouseClick(widget<QPushButton>("settings_notice_dismiss"), Qt::LeftButton);
    EXPECT_EQ(window->notices()->stateText(QStringLiteral("settings_notice")), QString());
    EXPECT_FALSE(
        window->findChild<QAction*>(QStringLiteral("deploy_after_save_action"))->isChecked());
    EXPECT_FALSE(
        window->findChild<QAction*>(QStringLiteral("keep_all_entries_action"))->isChecked());

    click("save_button");
    // Each backup is a folder of its own, so one save must leave exactly one. None would mean that
    // -5 had been taken as "no backups" instead of being replaced by 50.
    EXPECT_EQ(QDir(dir.path(QStringLiteral("backups")))
                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                  .size(),
              1)
        << "the file was saved without a copy";
}

TEST_F(StartupTest, AutoLoadShowsTheStartupFile)
{
    const QString path = writePhraseFile(QStringLiteral("custom_phrase.txt"),
                                         "中文\tkhyy\t3\r\n\r\n中文\tkhyy\t3\r\n# note\r\n");
    start();
    EXPECT_EQ(window->current_file_path(), path);
    // Of the four lines read, the second "中文" phrase is dropped as a duplicate, while the blank
    // line and the comment keep their rows. That leaves three rows, and the count text below
    // includes all three.
    EXPECT_EQ(listRows(phraseList()),
              (QStringList{QStringLiteral("中文\tkhyy\t3"), QString(), QStringLiteral("# note")}));
    EXPECT_EQ(countText(), QStringLiteral("共 3 条短语，不重复内容 3 条"));
    EXPECT_TRUE(dialogs->messages.empty());
    // Loading at start-up is kept apart from an import by the user, which has its own log entry.
    EXPECT_FALSE(logText().contains(QStringLiteral("导入文件")));
}

TEST_F(StartupTest, UnreadableStartupFileReportsBeforeTheWindowShows)
{
    const struct {
        const char* name;
        bool directory;
        QByteArray bytes;
    } cases[] = {
        {"not UTF-8", false, "# h\n#\n#\n#\n#\nbad\xff\tx\t1\n"},
        {"a directory", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        const QString path = dir.path(QStringLiteral("custom_phrase.txt"));
        // Whatever the previous case left at this path may be a file or a folder, so both removals
        // are tried. The file from the first case must be gone before mkpath can create a folder
        // of the same name.
        QFile::remove(path);
        QDir(path).removeRecursively();
        if (c.directory)
            ASSERT_TRUE(QDir().mkpath(path));
        else
            dir.write(QStringLiteral("custom_phrase.txt"), c.bytes);
        start();
        // A fatal check, because the following lines index the first message.
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].kind, MessageKind::Error);
        EXPECT_TRUE(dialogs->messages[0].text.startsWith(QStringLiteral("自动导入文件时出错：")));
        // The message is shown before the window is, so it has no parent.
        EXPECT_FALSE(dialogs->messages[0].hadParent);
        EXPECT_FALSE(window->current_file_path().has_value());
        EXPECT_EQ(countText(), QStringLiteral("共 0 条短语"));
        // The title still names the file that could not be read, although no current path is set.
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Tovalune - %1").arg(shownPath(path)));
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(StartupTest, WubiTableProblemsWarnBeforeTheWindowShows)
{
    const struct {
        const char* name;
        bool present;
        QByteArray bytes;
        // Null means that no failure line is expected: a table that can be read but holds only
        // comments and blank lines gives a warning dialog and prints no load failure.
        const char* stdoutLine;
        const char* warning;
    } cases[] = {
        {"missing",
         false,
         {},
         "加载五笔码表失败: ",
         "未加载五笔码表件，自识别功能可能无法正常工作。"},
        {"not UTF-8", true, "中\tk\n\xfe\n",
         "加载五笔码表失败: ", "未加载五笔码表件，自识别功能可能无法正常工作。"},
        {"no usable line", true, "# only a comment\n\n", nullptr, "五笔码表为空，请检查文件格式！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        // Removes the table of the previous case, so that "missing" does not depend on its place
        // in the list.
        QFile::remove(dir.path(QStringLiteral("wubi86.txt")));
        if (c.present)
            dir.write(QStringLiteral("wubi86.txt"), c.bytes);
        ::testing::internal::CaptureStdout();
        auto fake = std::make_unique<FakeDialogs>();
        // Taken before the move, which leaves the unique_ptr empty. The pointer is valid only as
        // long as the window that owns the dialogs.
        dialogs = fake.get();
        window = std::make_unique<tovalune::WinGUI>(std::move(fake), environment());
        const QString out = QString::fromStdString(::testing::internal::GetCapturedStdout());
        EXPECT_EQ(out.contains(QStringLiteral("加载五笔码表失败: ")), c.stdoutLine != nullptr);
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].kind, MessageKind::Warning);
        EXPECT_EQ(dialogs->messages[0].text, QString::fromUtf8(c.warning));
        EXPECT_FALSE(dialogs->messages[0].hadParent);
        EXPECT_TRUE(window->wubi_table().isEmpty());
        EXPECT_TRUE(window->isVisible());
    }
}

// Settings kept away from the program (an installed one, or a portable one in a folder
// it cannot write) are named at start-up, with the log's folder, in the status bar, its
// history and the log; kept beside it they need no word.
TEST_F(StartupTest, SettingsKeptAwayFromTheProgramAreNamedWithTheLogFolder)
{
    struct Case {
        const char* name;
        bool away;
        // When false, a plain file is put where the log folder should be, so the folder cannot be
        // created.
        bool logFolderUsable;
    };
    const Case cases[] = {
        {"installed", true, true},
        {"installed, no log file", true, false},
        {"portable", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        TempDir home;
        dir.write(QStringLiteral("wubi86.txt"), smallWubiTable());
        auto env = environment();
        env.configFile = home.path(QStringLiteral("Tovalune/config.json"));
        env.logFolder = home.path(QStringLiteral("Tovalune/logs"));
        env.sayWhereFilesAre = c.away;
        // Creates only the parent folder; the log folder itself is left to the program, or blocked
        // by the file written next.
        ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("Tovalune"))));
        if (!c.logFolderUsable)
            home.write(QStringLiteral("Tovalune/logs"), "not a folder");
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        ::testing::internal::CaptureStderr();
        window = std::make_unique<tovalune::WinGUI>(std::move(fake), env);
        ::testing::internal::GetCapturedStderr();

        // With a usable log folder the notice has two parts joined by "；"; without one it ends
        // after the settings path, so no folder is named that holds no log.
        QString expected = QStringLiteral("设置保存在：%1").arg(shownPath(env.configFile));
        if (c.logFolderUsable)
            expected += QStringLiteral("；日志保存在：%1").arg(shownPath(env.logFolder));
        const QStringList said = window->notices()->history().filter(QStringLiteral("设置保存在"));
        if (!c.away) {
            EXPECT_TRUE(said.isEmpty()) << said.join(u'\n').toStdString();
            // The remaining checks concern the notice, which this case must not have.
            continue;
        }
        EXPECT_EQ(notice(), expected);
        if (c.logFolderUsable) {
            const QDir logs(env.logFolder);
            const QStringList files = logs.entryList({QStringLiteral("tovalune_*.log")});
            // Must be fatal, since constFirst() needs a non-empty list.
            ASSERT_EQ(files.size(), 1);
            EXPECT_TRUE(QString::fromUtf8(TempDir::read(logs.filePath(files.constFirst())))
                            .contains(QStringLiteral(" - INFO - ") + expected));
        }
#ifdef Q_OS_WIN
        // Qt's own paths have forward slashes; the user reads C:\Users\….
        EXPECT_FALSE(notice().contains(u'/')) << notice().toStdString();
        EXPECT_TRUE(notice().contains(QStringLiteral(":\\"))) << notice().toStdString();
#endif
    }
}

TEST_F(StartupTest, MissingIconIsReportedAndStartupGoesOn)
{
    dir.write(QStringLiteral("wubi86.txt"), smallWubiTable());
    auto fake = std::make_unique<FakeDialogs>();
    dialogs = fake.get();
    auto env = environment();
    // Nothing in this test writes this file, so setting the icon fails.
    env.iconFile = dir.path(QStringLiteral("3232.ico"));
    ::testing::internal::CaptureStdout();
    window = std::make_unique<tovalune::WinGUI>(std::move(fake), env);
    const QString out = QString::fromStdString(::testing::internal::GetCapturedStdout());
    // The match is at the start of the output, so the icon failure must be the first thing
    // printed.
    EXPECT_TRUE(out.startsWith(QStringLiteral("设置图标失败: "))) << out.toStdString();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(StartupTest, WindowIsCentredByTruncationWithItsMinimumSize)
{
    start();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(window->size(), QSize(900, 600));
    EXPECT_EQ(window->minimumSize(), QSize(900, 600));
    // Integer division drops the half pixel: a screen 1367 wide gives (1367 - 900) / 2 = 233. The
    // whole screen geometry is used, without subtracting task bars.
    EXPECT_EQ(window->pos(), QPoint((screen.width() - 900) / 2, (screen.height() - 600) / 2));
    EXPECT_FALSE(window->windowIcon().isNull());
}

TEST_F(StartupTest, TheTextBoxIsNamedAboveItAtTheSmallestSize)
{
    start();
    QPlainTextEdit* box = textBox();
    auto* label = widget<QLabel>("text_box_label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("短语内容"));
    EXPECT_EQ(label->buddy(), box);
    EXPECT_EQ(box->accessibleName(), QStringLiteral("短语内容"));
    // The smallest window, with a warning taking a line of its own under the preview.
    window->resize(window->minimumSize());
    // This code brings up the warning, which takes height away from the text box below.
    codeBox()->setText(QStringLiteral("Zjia"));
    auto* warnings = widget<QLabel>("code_warnings");
    // The warning need not appear at once, so the test waits up to two seconds; the events
    // processed afterwards let the layout settle before anything is measured.
    EXPECT_TRUE(QTest::qWaitFor([&] { return warnings->isVisible(); }, 2000));
    QCoreApplication::processEvents();
    // The widgets may have different parents, so their rectangles are comparable only once mapped
    // to the window's coordinates.
    const auto inWindow = [&](const QWidget* part) {
        return QRect(part->mapTo(window.get(), QPoint(0, 0)), part->size());
    };
    const QRect labelRect = inWindow(label);
    const QRect boxRect = inWindow(box);
    const QRect buttonsRect = inWindow(widget<QPushButton>("rule_2chars_button"));
    EXPECT_TRUE(label->isVisible());
    EXPECT_GE(labelRect.height(), label->sizeHint().height()) << "the label is not squeezed";
    // QRect::bottom() is top + height - 1: buttons at 80 with height 20 end at 99, and a label
    // starting at 100 passes.
    EXPECT_LE(buttonsRect.bottom(), labelRect.top()) << "below the coding buttons";
    EXPECT_LE(labelRect.bottom(), boxRect.top()) << "above the box";
    EXPECT_EQ(labelRect.left(), boxRect.left());
    EXPECT_GE(boxRect.height(), box->fontMetrics().lineSpacing() * 3) << "room for three lines";
    // The central widget's geometry is relative to the window, the same coordinates as boxRect.
    EXPECT_LE(boxRect.bottom(), window->centralWidget()->geometry().bottom());
}
