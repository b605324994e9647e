// Import, Save and Save As through the window, with the test answering the dialogs, and
// the atomic write underneath them.

#include "window_fixture.h"

#include "base/atomic_file.h"
#include "base/failure.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <optional>
#include <string>
#include <vector>

namespace tovalune::testing {
namespace {

using namespace Qt::StringLiterals;
using Lines = std::vector<std::string>;

// Entries as users' files hold them: a code used twice, a blank line, a comment, an
// indented two-line phrase, an empty code with a TAB after the weight, CR-only and
// missing line ends.
const QByteArray kMessyEntries = QByteArray("A\tx\t3\n"
                                            "\r\n"
                                            "\u3000\u3000缩进\u2029第二行\tb\t3\r"
                                            "# comment\n"
                                            "C\tx\t5\r\n"
                                            "D\t\t3\t\r\n"
                                            "E\tz\t3");

// What loading makes of the seven lines above: LF, CR and CR LF all become one LF, and nothing is
// dropped or merged. The last line had no line end and stays without one.
const Lines kMessyLoaded{"A\tx\t3\n",   "\n",        "\u3000\u3000缩进\u2029第二行\tb\t3\n",
                         "# comment\n", "C\tx\t5\n", "D\t\t3\t\n",
                         "E\tz\t3"};
// After the save clean-up: C took A's place, the blank line and the comment are gone.
const Lines kMessyCleaned{"C\tx\t5\n", "\u3000\u3000缩进\u2029第二行\tb\t3\n", "D\t\t3\t\n",
                          "E\tz\t3"};
// The rows as the list shows them. They differ from the stored lines: the indentation of the
// second and the trailing TAB of the third are not shown, though both are still saved.
const QStringList kCleanedRows{u"C\tx\t5"_s, u"缩进\u2029第二行\tb\t3"_s, u"D\t\t3"_s,
                               u"E\tz\t3"_s};
// On disk each line ends in CR LF, including the last one, which was loaded without an end.
// Indentation and the trailing TAB are written as stored.
const QByteArray kMessySaved =
    kHeader +
    QByteArray("C\tx\t5\r\n\u3000\u3000缩进\u2029第二行\tb\t3\r\nD\t\t3\t\r\nE\tz\t3\r\n");
const QString kCleanedCounts = u"共 4 条短语，不重复内容 4 条"_s;

const QStringList kFilters{u"文本文件 (*.txt)"_s, u"所有文件 (*.*)"_s};

// Goes through shownPath, so the expected title has the same separators as the window on every
// platform.
QString titleFor(const QString& path)
{
    return u"Tovalune - "_s + shownPath(path);
}

// Hidden and system entries are included so that a temporary file with a leading dot, or a
// dangling link, cannot escape the comparison.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Drives the import and save buttons with queued dialog answers and reads the results from the
// window, the phrase file and config.json. Tests that look for leftovers keep the phrase file in
// its own folder, because config.json is written to the top one.
class FileCommandTest : public WindowTest {
protected:
    // A phrase file in a folder of its own, so a save's leftovers would show.
    QString writeInFolder(const QString& folder, const QByteArray& entries) const
    {
        // A fatal assertion cannot be used in a function that returns a value, so this one only
        // records the failure.
        EXPECT_TRUE(QDir().mkpath(dir.path(folder)));
        return writePhraseFile(folder + u"/custom_phrase.txt"_s, entries);
    }

    // Imports `path` and forgets the dialogs it took.
    void importFile(const QString& path)
    {
        dialogs->openFileAnswers.push_back(path);
        click("import_button");
        // A failure here leaves this helper but not the calling test. The resets below drop the
        // success box and the dialog count, so later checks see only what the test itself caused.
        ASSERT_EQ(window->current_file_path(), path);
        dialogs->messages.clear();
        dialogs->openFileCalls = 0;
    }

    // Gives nullopt when config.json is absent, cannot be parsed or lacks the key; a stored empty
    // path comes back as an empty string instead.
    std::optional<QString> storedLastFile() const
    {
        QFile config(dir.path(u"config.json"_s));
        if (!config.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QJsonObject object = QJsonDocument::fromJson(config.readAll()).object();
        if (!object.contains(u"last_file"_s))
            return std::nullopt;
        return object.value(u"last_file"_s).toString();
    }
};

// --- Import ---

TEST_F(FileCommandTest, ImportShowsEveryLineAndLogsOnlyAfterTheBoxCloses)
{
    start();
    const QString path = writePhraseFile(u"导入.txt"_s, "中文\tyygy\t3\r\n"
                                                        "\r\n"
                                                        "# 注释\r\n"
                                                        "你好\twqvb\t3\r\n"
                                                        "中文\tkhyy\t3\r\n"
                                                        "中文\tyygy\t3\r\n");
    dialogs->openFileAnswers.push_back(path);
    QString logAtBox;
    // Copies the log while the box is still open, which is the only moment at which the order of
    // box and log line can be seen.
    dialogs->onMessage = [&](const FakeDialogs::Message&) { logAtBox = logText(); };

    click("import_button");

    EXPECT_EQ(dialogs->openFileCalls, 1);
    EXPECT_EQ(dialogs->lastFilters, kFilters);
    // Only the exact duplicate is gone: no clean-up at import.
    EXPECT_EQ(phrases(),
              (Lines{"中文\tyygy\t3\n", "\n", "# 注释\n", "你好\twqvb\t3\n", "中文\tkhyy\t3\n"}));
    EXPECT_EQ(listRows(phraseList()), (QStringList{u"中文\tyygy\t3"_s, QString(), u"# 注释"_s,
                                                   u"你好\twqvb\t3"_s, u"中文\tkhyy\t3"_s}));
    EXPECT_EQ(listRows(gutter()).size(), 5);
    // Contents are counted by the text alone: 中文 stands in two rows with different codes, so five
    // rows hold four contents, the blank line and the comment counting as one each.
    EXPECT_EQ(countText(), u"共 5 条短语，不重复内容 4 条"_s);
    EXPECT_EQ(window->windowTitle(), titleFor(path));
    EXPECT_EQ(window->current_file_path(), path);

    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].kind, MessageKind::Information);
    EXPECT_EQ(dialogs->messages[0].text, u"短语导入成功！"_s);
    const QString logLine = u"INFO - 导入文件：%1，共 5 条短语"_s.arg(shownPath(path));
    EXPECT_FALSE(logAtBox.contains(u"导入文件："_s)) << logAtBox.toStdString();
    EXPECT_TRUE(logText().contains(logLine)) << logText().toStdString();
    // Importing does not store the path as the last file; the save tests below find it stored
    // after a successful write.
    EXPECT_EQ(storedLastFile(), std::nullopt);
    EXPECT_TRUE(statusText().isEmpty());
}

struct UnreadableImport {
    // Also the suffix of the test's name, where GoogleTest accepts only letters, digits and
    // underscores and wants each name once.
    const char* name;
    // Creates something unreadable under the given name in the test's folder. It is a plain
    // function pointer, so the lambdas passed for it cannot capture anything.
    void (*make)(const TempDir& dir, const QString& name);
};

// GoogleTest finds this overload by argument-dependent lookup. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const UnreadableImport& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already has GoogleTest's Test as a base, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second one.
class FileCommandUnreadableImport : public FileCommandTest,
                                    public ::testing::WithParamInterface<UnreadableImport> {};

TEST_P(FileCommandUnreadableImport, ChangesNothingAndLogsTheErrorBeforeTheBox)
{
    const QString loaded = writePhraseFile(u"custom_phrase.txt"_s, kMessyEntries);
    start();
    // The file was in place before start(), so the window has loaded it. The failed import below
    // must leave exactly this state.
    ASSERT_EQ(phrases(), kMessyLoaded);
    const QStringList rowsBefore = listRows(phraseList());
    const QString countBefore = countText();
    const QString bad = dir.path(u"bad.txt"_s);
    GetParam().make(dir, u"bad.txt"_s);
    dialogs->openFileAnswers.push_back(bad);
    QString logAtBox;
    // The order is the reverse of a successful import: the error line must already be in the log
    // while the box is open.
    dialogs->onMessage = [&](const FakeDialogs::Message&) { logAtBox = logText(); };

    click("import_button");

    ASSERT_EQ(dialogs->messages.size(), 1u);
    const FakeDialogs::Message& box = dialogs->messages[0];
    EXPECT_EQ(box.kind, MessageKind::Error);
    EXPECT_TRUE(box.text.startsWith(u"导入文件时出错："_s)) << box.text.toStdString();
    // The text must be longer than its fixed prefix, so a box with no reason after the colon
    // fails.
    EXPECT_GT(box.text.size(), u"导入文件时出错："_s.size()) << "the failure's own description";
    EXPECT_TRUE(logAtBox.contains(u"ERROR - "_s + box.text)) << logAtBox.toStdString();
    EXPECT_FALSE(logText().contains(u"短语导入成功"_s));

    EXPECT_EQ(phrases(), kMessyLoaded);
    EXPECT_EQ(listRows(phraseList()), rowsBefore);
    EXPECT_EQ(countText(), countBefore);
    EXPECT_EQ(window->current_file_path(), loaded);
    EXPECT_EQ(window->windowTitle(), titleFor(loaded));
    EXPECT_EQ(storedLastFile(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    FileCommand, FileCommandUnreadableImport,
    ::testing::Values(UnreadableImport{"NotUtf8",
                                       [](const TempDir& dir, const QString& name) {
                                           // The bytes FF and FE never occur in UTF-8. The entry
                                           // before them is well formed, so a reader that kept the
                                           // good lines would change the list and fail the test.
                                           dir.write(
                                               name,
                                               kHeader +
                                                   QByteArray("ok\ta\t3\r\nbad\xff\xfe\tb\t3\r\n"));
                                       }},
                      UnreadableImport{"Directory",
                                       [](const TempDir& dir, const QString& name) {
                                           // The path exists but is a folder, so the failure comes
                                           // from reading it and not from decoding its contents.
                                           ASSERT_TRUE(QDir().mkdir(dir.path(name)));
                                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Cancelled dialogs ---

struct CancelCase {
    const char* name;
    const char* button;
    // Whether a phrase file is there at start-up. The plain save needs false: with a current file
    // it would write at once and open no dialog to cancel.
    bool fileLoaded;
};

void PrintTo(const CancelCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileCommandCancel : public FileCommandTest,
                          public ::testing::WithParamInterface<CancelCase> {};

TEST_P(FileCommandCancel, ChangesNothingAndShowsNothing)
{
    const CancelCase& c = GetParam();
    if (c.fileLoaded)
        writePhraseFile(u"custom_phrase.txt"_s, kMessyEntries);
    start();
    const Lines phrasesBefore = phrases();
    const QStringList rowsBefore = listRows(phraseList());
    const QString countBefore = countText();
    const QString titleBefore = window->windowTitle();
    const auto fileBefore = window->current_file_path();
    // Listed after start(), so whatever start-up itself creates is not counted against the
    // cancelled command.
    const QStringList folderBefore = entriesOf(dir.path(QString()));
    const QString logBefore = logText();

    // No answer was queued for the dialog, which stands for the user cancelling it.
    click(c.button);

    // The sum covers all three buttons: exactly one dialog opened, whether for opening or for
    // saving, and none followed the cancel.
    EXPECT_EQ(dialogs->openFileCalls + dialogs->saveFileCalls, 1);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_TRUE(statusText().isEmpty());
    EXPECT_EQ(phrases(), phrasesBefore);
    EXPECT_EQ(listRows(phraseList()), rowsBefore);
    EXPECT_EQ(countText(), countBefore);
    EXPECT_EQ(window->windowTitle(), titleBefore);
    EXPECT_EQ(window->current_file_path(), fileBefore);
    EXPECT_EQ(entriesOf(dir.path(QString())), folderBefore) << "no settings file, nothing saved";
    if (c.fileLoaded) {
        EXPECT_EQ(TempDir::read(dir.path(u"custom_phrase.txt"_s)), kHeader + kMessyEntries);
    }
    EXPECT_EQ(logText(), logBefore);
}

INSTANTIATE_TEST_SUITE_P(FileCommand, FileCommandCancel,
                         ::testing::Values(CancelCase{"Import", "import_button", true},
                                           CancelCase{"SaveAs", "save_as_button", true},
                                           CancelCase{"SaveWithoutFile", "save_button", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Save and Save As ---

TEST_F(FileCommandTest, SaveWritesHeaderAndCleanedLinesWithCrLf)
{
    start();
    // A folder of its own lets the check after the save expect the phrase file as the only entry.
    const QString path = writeInFolder(u"rime"_s, kMessyEntries);
    importFile(path);

    click("save_button");

    // The import made the path current, so the save needs no dialog.
    EXPECT_EQ(dialogs->saveFileCalls, 0);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(TempDir::read(path), kMessySaved);
    EXPECT_EQ(entriesOf(dir.path(u"rime"_s)), QStringList{u"custom_phrase.txt"_s})
        << "no temporary file left behind";
    // The clean-up is applied to the loaded lines too and not only to the bytes written, so list,
    // gutter and file agree after a save.
    EXPECT_EQ(phrases(), kMessyCleaned);
    EXPECT_EQ(listRows(phraseList()), kCleanedRows);
    EXPECT_EQ(listRows(gutter()).size(), 4);
    EXPECT_EQ(countText(), kCleanedCounts);
    EXPECT_EQ(statusText(), u"✓"_s);
    EXPECT_EQ(window->windowTitle(), titleFor(path));
    EXPECT_EQ(storedLastFile(), path);
    EXPECT_TRUE(logText().contains(u"INFO - 保存文件：%1，共 4 条短语"_s.arg(shownPath(path))))
        << logText().toStdString();
}

TEST_F(FileCommandTest, SaveWithoutAFileGoesStraightToTheSaveDialog)
{
    start();
    ASSERT_FALSE(window->current_file_path());
    const QString path = dir.path(u"新建.txt"_s);
    dialogs->saveFileAnswers.push_back(path);

    click("save_button");

    EXPECT_EQ(dialogs->saveFileCalls, 1);
    EXPECT_EQ(dialogs->lastFilters, kFilters);
    EXPECT_EQ(dialogs->lastDefaultSuffix, u"txt"_s);
    EXPECT_TRUE(dialogs->messages.empty()) << "no error box before the dialog";
    // With no phrases loaded, the file consists of the header alone.
    EXPECT_EQ(TempDir::read(path), kHeader);
    EXPECT_EQ(window->current_file_path(), path);
    EXPECT_EQ(window->windowTitle(), titleFor(path));
    EXPECT_EQ(storedLastFile(), path);
    EXPECT_EQ(statusText(), u"✓"_s);
    EXPECT_FALSE(logText().contains(u"保存文件："_s)) << "Save As writes no log line";
}

TEST_F(FileCommandTest, SaveAsUsesThePathExactlyAsTheDialogReturnsIt)
{
    start();
    importFile(writePhraseFile(u"source.txt"_s, kMessyEntries));
    // The second path below runs through sub/.., which a POSIX system resolves only if sub exists.
    ASSERT_TRUE(QDir().mkdir(dir.path(u"sub"_s)));
    // The real dialog adds the extension itself; the window must not add or normalise.
    const QString paths[] = {dir.path(u"短语 表"_s), dir.path(u"sub/../另存.txt"_s)};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        dialogs->saveFileAnswers.push_back(path);

        click("save_as_button");

        // The first pass saves the lines as loaded, the second the lines already cleaned; both
        // must give the same bytes.
        EXPECT_EQ(TempDir::read(path), kMessySaved);
        EXPECT_EQ(window->current_file_path(), path);
        EXPECT_EQ(window->windowTitle(), titleFor(path));
        EXPECT_EQ(storedLastFile(), path);
        EXPECT_EQ(statusText(), u"✓"_s);
    }
    // The first path has no extension, so a suffix added by the window would leave this file
    // behind.
    EXPECT_FALSE(QFileInfo::exists(dir.path(u"短语 表.txt"_s)));
    EXPECT_TRUE(dialogs->messages.empty());
    // Save As must leave the file it was loaded from as it was, blank line, comment and duplicate
    // code included.
    EXPECT_EQ(TempDir::read(dir.path(u"source.txt"_s)), kHeader + kMessyEntries);
}

// Qt's file dialog gives C:/Users/… on Windows; the title, the notices and the log say
// C:\Users\… as Windows writes it, while config.json keeps the path as it was given.
TEST_F(FileCommandTest, PathsFromTheFileDialogAreShownAsWindowsWritesThem)
{
#ifndef Q_OS_WIN
    GTEST_SKIP() << "only Windows writes paths with other separators than Qt";
#else
    // Builds the expected form independently of shownPath, which the other tests use for their
    // expectations.
    const auto backslashed = [](QString path) { return path.replace(u'/', u'\\'); };
    start();
    const QString path = writePhraseFile(u"短语 表.txt"_s, "中文\tkhyy\t3\r\n");
    // Without a forward slash in the path the comparisons below would hold even if nothing were
    // converted.
    ASSERT_TRUE(path.contains(u'/'));
    dialogs->openFileAnswers.push_back(path);
    click("import_button");
    ASSERT_EQ(window->current_file_path(), path);

    EXPECT_EQ(window->windowTitle(), u"Tovalune - "_s + backslashed(path));
    EXPECT_TRUE(logText().contains(u"导入文件：%1，共 1 条短语"_s.arg(backslashed(path))))
        << logText().toStdString();
    window->choose_backup();
    // Nothing has been saved yet, so the request for a backup ends in a notice, and that notice
    // must show the converted path.
    EXPECT_EQ(notice(), u"%1 还没有备份"_s.arg(backslashed(path)));

    const QString target = dir.path(u"导出.txt"_s);
    dialogs->saveFileAnswers.push_back(target);
    window->export_phrases();
    EXPECT_EQ(notice(), u"已导出 1 条短语到 %1"_s.arg(backslashed(target)));

    click("save_button");
    // The stored path keeps its forward slashes; only what is shown is converted.
    EXPECT_EQ(storedLastFile(), path);
#endif
}

TEST_F(FileCommandTest, LoadSaveLoadSaveGivesIdenticalBytes)
{
    start();
    const QString path = writePhraseFile(u"custom_phrase.txt"_s, kMessyEntries);
    importFile(path);
    click("save_button");
    const QByteArray firstSave = TempDir::read(path);

    importFile(path);
    // Equal to the cleaned lines except for the last: the first save gave it a line end, so it now
    // loads with one.
    EXPECT_EQ(phrases(), (Lines{"C\tx\t5\n", "\u3000\u3000缩进\u2029第二行\tb\t3\n", "D\t\t3\t\n",
                                "E\tz\t3\n"}));
    click("save_button");

    EXPECT_EQ(TempDir::read(path), firstSave);
    EXPECT_EQ(firstSave, kMessySaved);
}

// --- A save that fails ---

struct BrokenFile {
    const char* name;
    // Makes the current file's path unwritable.
    void (*breakPath)(const QString& folder, const QString& file);
};

void PrintTo(const BrokenFile& c, std::ostream* os)
{
    *os << c.name;
}

// With the folder gone there is no place for the new file, so the write cannot even begin.
const BrokenFile kFolderRemoved{
    "FolderRemoved", [](const QString& folder, const QString&) { takeFolderAway(folder); }};
// Here the folder stays writable, but the name is taken by a directory, which a file cannot
// replace. The file is removed first because mkdir fails on an existing name.
const BrokenFile kPathIsADirectory{"PathIsADirectory", [](const QString&, const QString& file) {
                                       ASSERT_TRUE(QFile::remove(file));
                                       ASSERT_TRUE(QDir().mkdir(file));
                                   }};

// Records the state at two moments that have passed by the time click() returns: when the first
// message box opens and when the save dialog opens. The hooks capture this, so the records live in
// the fixture. Call loadAndBreak() before the click and the expect method after it.
class FileCommandFailingSave : public FileCommandTest {
protected:
    // Loads the messy table from its own folder, breaks its path and remembers what the
    // window shows when the Save As dialog opens.
    void loadAndBreak(const BrokenFile& broken)
    {
        start();
        path = writeInFolder(u"rime"_s, kMessyEntries);
        // Imported while the path is still good, since a path that cannot be read would never
        // become the current file.
        importFile(path);
        broken.breakPath(dir.path(u"rime"_s), path);
        // A file gone or replaced is a change by another program: the user chooses to
        // write all the same, and the write fails.
        dialogs->fileChangedAnswers.push_back(FileChangedAnswer::Overwrite);
        dialogs->onMessage = [this](const FakeDialogs::Message&) {
            // Only the first box counts. When the Save As fails too, a second box opens with the
            // failure mark already shown, and it must not overwrite this record.
            if (!statusAtFirstBox)
                statusAtFirstBox = statusText();
        };
        dialogs->onSaveDialog = [this] {
            statusAtDialog = statusText();
            messagesAtDialog = dialogs->messages.size();
        };
    }

    // Checks the sequence of a failed save: the question about the changed file, the error box
    // with the status still empty, then the failure mark, then the save dialog. It reads only the
    // records and the first message, so it also suits a test in which a second box follows.
    void expectErrorBoxThenFailureMarkThenDialog() const
    {
        EXPECT_EQ(dialogs->fileChangedQuestions,
                  QStringList{u"文件已被其他程序修改：%1"_s.arg(shownPath(path))});
        ASSERT_GE(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].kind, MessageKind::Error);
        EXPECT_TRUE(dialogs->messages[0].text.startsWith(u"保存文件时出错："_s))
            << dialogs->messages[0].text.toStdString();
        EXPECT_GT(dialogs->messages[0].text.size(), u"保存文件时出错："_s.size());
        EXPECT_EQ(dialogs->saveFileCalls, 1);
        // Unset would mean that no box opened at all, which an empty string alone could not tell
        // apart from an empty status.
        ASSERT_TRUE(statusAtFirstBox);
        EXPECT_TRUE(statusAtFirstBox->isEmpty()) << "the failure mark follows the box";
        EXPECT_EQ(messagesAtDialog, 1u);
        EXPECT_EQ(statusAtDialog, u"✗"_s);
        EXPECT_EQ(dialogs->lastDefaultSuffix, u"txt"_s);
    }

    QString path;
    std::optional<QString> statusAtFirstBox;
    QString statusAtDialog;
    std::size_t messagesAtDialog = 0;
};

class FileCommandFailingSaveCancelled : public FileCommandFailingSave,
                                        public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(FileCommandFailingSaveCancelled, KeepsTheFileAndShowsTheCleanedRows)
{
    loadAndBreak(GetParam());
    // Listed after the path was broken, so a difference can only come from the save itself.
    const QStringList folderBefore = entriesOf(dir.path(QString()));

    click("save_button");

    expectErrorBoxThenFailureMarkThenDialog();
    EXPECT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(statusText(), u"✗"_s);
    EXPECT_EQ(entriesOf(dir.path(QString())), folderBefore) << "nothing more written";
    // Holds for both cases: the path is either missing or a directory, and the save must not have
    // put a file there.
    EXPECT_FALSE(QFileInfo(path).isFile());
    EXPECT_EQ(window->current_file_path(), path);
    EXPECT_EQ(window->windowTitle(), titleFor(path));
    // The last file is stored only after a write that succeeded, and here there was none.
    EXPECT_EQ(storedLastFile(), std::nullopt);
    EXPECT_FALSE(logText().contains(u"保存文件："_s));
    // The clean-up stays applied, and every row shows the line at its position.
    EXPECT_EQ(phrases(), kMessyCleaned);
    EXPECT_EQ(listRows(phraseList()), kCleanedRows);
    EXPECT_EQ(listRows(gutter()).size(), 4);
}

INSTANTIATE_TEST_SUITE_P(FileCommand, FileCommandFailingSaveCancelled,
                         ::testing::Values(kFolderRemoved, kPathIsADirectory),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCommandFailingSave, ThenSaveAsSucceedsAndTheNewPathTakesOver)
{
    loadAndBreak(kFolderRemoved);
    const QString newPath = dir.path(u"saved.txt"_s);
    dialogs->saveFileAnswers.push_back(newPath);

    click("save_button");

    expectErrorBoxThenFailureMarkThenDialog();
    EXPECT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(TempDir::read(newPath), kMessySaved);
    // The save must not bring back the folder that was taken away in order to succeed.
    EXPECT_FALSE(QFileInfo::exists(dir.path(u"rime"_s)));
    EXPECT_EQ(window->current_file_path(), newPath);
    EXPECT_EQ(window->windowTitle(), titleFor(newPath));
    EXPECT_EQ(storedLastFile(), newPath);
    EXPECT_EQ(statusText(), u"✓"_s);
    EXPECT_EQ(listRows(phraseList()), kCleanedRows);
    EXPECT_EQ(countText(), kCleanedCounts);
    // A Save As writes no log line, and that holds as well when it is reached through a failed
    // save.
    EXPECT_FALSE(logText().contains(u"保存文件："_s));

    // The next Save goes to the new path without a dialog.
    click("save_button");
    // Still one: the count from the first save has not grown, so the second went to the new path
    // directly.
    EXPECT_EQ(dialogs->saveFileCalls, 1);
    EXPECT_TRUE(logText().contains(u"保存文件：%1，共 4 条短语"_s.arg(shownPath(newPath))));
}

TEST_F(FileCommandFailingSave, ThenSaveAsFailingTooEndsWithoutAThirdAttempt)
{
    loadAndBreak(kPathIsADirectory);
    // The folder missing does not exist and the save does not create it, so the chosen path fails
    // as well.
    const QString unreachable = dir.path(u"missing/saved.txt"_s);
    // The second answer is there to be left over. A third attempt would take it and create
    // never.txt, which the checks below would notice.
    dialogs->saveFileAnswers = {unreachable, dir.path(u"never.txt"_s)};

    click("save_button");

    expectErrorBoxThenFailureMarkThenDialog();
    // One box for the failed save and one for the failed Save As.
    ASSERT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(dialogs->messages[1].kind, MessageKind::Error);
    EXPECT_TRUE(dialogs->messages[1].text.startsWith(u"保存文件时出错："_s));
    EXPECT_EQ(dialogs->saveFileCalls, 1);
    EXPECT_FALSE(QFileInfo::exists(unreachable));
    EXPECT_FALSE(QFileInfo::exists(dir.path(u"never.txt"_s)));
    EXPECT_EQ(statusText(), u"✗"_s);
    // A path that could not be written does not become the current file; the old one stays, though
    // it is broken too.
    EXPECT_EQ(window->current_file_path(), path);
    EXPECT_EQ(window->windowTitle(), titleFor(path));
    EXPECT_EQ(storedLastFile(), std::nullopt);
    EXPECT_EQ(phrases(), kMessyCleaned);
    EXPECT_EQ(listRows(phraseList()), kCleanedRows);
}

// --- Files as users keep them ---

// Symbolic links as Rime users keep them in dotfiles are a POSIX matter.
#ifdef Q_OS_UNIX
TEST_F(FileCommandTest, SaveThroughASymbolicLinkWritesTheTargetAndKeepsTheLink)
{
    start();
    const QString target = writeInFolder(u"dotfiles"_s, kMessyEntries);
    ASSERT_TRUE(QDir().mkdir(dir.path(u"Rime"_s)));
    const QString link = dir.path(u"Rime/custom_phrase.txt"_s);
    // A relative link target is resolved from the folder of the link, here Rime, and not from the
    // working directory.
    ASSERT_EQ(::symlink("../dotfiles/custom_phrase.txt", QFile::encodeName(link).constData()), 0);
    importFile(link);

    click("save_button");

    EXPECT_TRUE(dialogs->messages.empty());
    // An atomic write replaces a file by renaming a new one over it. Done on the link's own path,
    // that would turn the link into a plain file and leave the target with its old contents.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    EXPECT_EQ(TempDir::read(target), kMessySaved);
    EXPECT_EQ(entriesOf(dir.path(u"Rime"_s)), QStringList{u"custom_phrase.txt"_s});
    EXPECT_EQ(entriesOf(dir.path(u"dotfiles"_s)), QStringList{u"custom_phrase.txt"_s});
    // The user opened the link, so the title and the stored path name the link and not its target.
    EXPECT_EQ(window->windowTitle(), titleFor(link));
    EXPECT_EQ(storedLastFile(), link);
}
#endif // Q_OS_UNIX

// --- A pending edit across the save clean-up and Import ---

// Rows: an entry, a blank line, a later entry with the same code, a comment, an entry.
// After the clean-up: A2 (in A's place), E.
const QByteArray kEditEntries = QByteArray("A\tx\t3\r\n\r\nA2\tx\t4\r\n# note\r\nE\ty\t3\r\n");

TEST_F(FileCommandTest, PendingEditFollowsItsEntryAcrossTheSaveCleanUp)
{
    start();
    const struct {
        int editedRow;
        std::optional<qsizetype> afterSave;
    } cases[] = {
        {4, 1},            // blank line and merged duplicate before it: moves up by three
        {2, 0},            // the later duplicate stands where the first one stood
        {0, std::nullopt}, // replaced by its later duplicate: gone
        {1, std::nullopt}, // blank line: gone
        {3, std::nullopt}, // comment: gone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editedRow);
        // The save of the pass before cleaned the file, so each pass writes it afresh and imports
        // it again.
        const QString path = writePhraseFile(u"custom_phrase.txt"_s, kEditEntries);
        importFile(path);
        // Kept as text before the save, because afterwards the index has to be judged by the line
        // it points to. For row 4, E moves to index 1 and must still read the same.
        const std::string edited = phrases().at(static_cast<std::size_t>(c.editedRow));
        doubleClickRow(c.editedRow);
        ASSERT_EQ(window->edit_index(), c.editedRow);

        click("save_button");

        ASSERT_EQ(phrases(), (Lines{"A2\tx\t4\n", "E\ty\t3\n"}));
        EXPECT_EQ(window->edit_index(), c.afterSave);
        if (const auto index = window->edit_index()) {
            EXPECT_EQ(phrases().at(static_cast<std::size_t>(*index)), edited);
        }
    }
}

TEST_F(FileCommandTest, ImportDropsAPendingEditButAFailedImportKeepsIt)
{
    start();
    importFile(writePhraseFile(u"one.txt"_s, kEditEntries));
    doubleClickRow(4);
    ASSERT_EQ(window->edit_index(), 4);

    // C3 opens a two-byte sequence in UTF-8 and needs a byte from 80 to BF after it; 28 is not
    // one, so the import fails while decoding.
    dialogs->openFileAnswers.push_back(
        dir.write(u"bad.txt"_s, kHeader + QByteArray("\xc3\x28\r\n")));
    click("import_button");
    EXPECT_EQ(window->edit_index(), 4) << "a failed import changes nothing";

    // The second file has the same contents, so row 4 exists again. The edit must end because of
    // the import and not because its row is missing.
    importFile(writePhraseFile(u"two.txt"_s, kEditEntries));
    EXPECT_EQ(window->edit_index(), std::nullopt);
}

// --- The atomic write itself ---

// Permissions, links and users are POSIX matters.
#ifdef Q_OS_UNIX
TEST(FileCommandAtomicWrite, KeepsTheFilesPermissions)
{
    // The replacement file is created under the process's umask; the old mode must win.
    const mode_t oldMask = ::umask(022);
    // Under the mask 022 a file created with 0666 ends up as 0644. The modes 0664 and 0666 have
    // write bits the mask would take away, and 0600 and 0640 lack read bits it would leave, so
    // each needs the old mode put back explicitly.
    const mode_t modes[] = {0600, 0640, 0664, 0666, 0755};
    for (const mode_t mode : modes) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const QString path = dir.write(u"custom_phrase.txt"_s, "old\r\n");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);

        writeFileAtomically(path, "new\r\n");

        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask 07777 cuts off the file type bits that st_mode also carries, leaving the
        // permissions with the setuid, setgid and sticky bits.
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(TempDir::read(path), "new\r\n");
    }
    ::umask(oldMask);
}

TEST(FileCommandAtomicWrite, WritesThroughSymbolicLinks)
{
    const struct {
        const char* name;
        const char* linkTarget; // relative to the link's folder, or absolute when empty
        // Adds a second link that points to the first, so that the write has to follow a chain and
        // not just one step.
        bool viaSecondLink;
    } cases[] = {
        {"relative", "../real/custom_phrase.txt", false},
        {"absolute", "", false},
        {"link to a link", "../real/custom_phrase.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(QDir().mkdir(dir.path(u"real"_s)));
        ASSERT_TRUE(QDir().mkdir(dir.path(u"links"_s)));
        const QString target = dir.write(u"real/custom_phrase.txt"_s, "old\r\n");
        const QByteArray first = QFile::encodeName(dir.path(u"links/first.txt"_s));
        // An empty linkTarget cannot be written into the table as a path, since the temporary
        // folder is known only at run time; the absolute target is filled in here.
        const QByteArray linkTarget =
            *c.linkTarget ? QByteArray(c.linkTarget) : QFile::encodeName(target);
        ASSERT_EQ(::symlink(linkTarget.constData(), first.constData()), 0);
        QString link = QFile::decodeName(first);
        if (c.viaSecondLink) {
            link = dir.path(u"links/second.txt"_s);
            ASSERT_EQ(::symlink("first.txt", QFile::encodeName(link).constData()), 0);
        }

        writeFileAtomically(link, "new\r\n");

        EXPECT_EQ(TempDir::read(target), "new\r\n");
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // A write that followed only one link would replace this one by a plain file, so it is
        // checked along with the link that was written through.
        EXPECT_TRUE(QFileInfo(QFile::decodeName(first)).isSymLink());
        EXPECT_EQ(QFileInfo(link).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
        // The folder of the target must hold nothing but the target, so no temporary file may
        // remain there.
        EXPECT_EQ(entriesOf(dir.path(u"real"_s)), QStringList{u"custom_phrase.txt"_s});
    }
}

TEST(FileCommandAtomicWrite, RefusesPathsItCannotWrite)
{
    TempDir dir;
    ASSERT_TRUE(QDir().mkdir(dir.path(u"folder"_s)));
    // One path lacks its parent folder, the other is itself an existing folder.
    const QString paths[] = {dir.path(u"missing/custom_phrase.txt"_s), dir.path(u"folder"_s)};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        try {
            writeFileAtomically(path, "new\r\n");
            // Records a failure without leaving the loop, so the second path is still tried. An
            // exception of another type is not caught here and fails the test.
            ADD_FAILURE() << "no failure thrown";
        } catch (const Failure& failure) {
            EXPECT_FALSE(failure.description().isEmpty());
        }
    }
    // A refused write must have no side effects: the missing parent is not created, and nothing is
    // left inside the existing folder.
    EXPECT_FALSE(QFileInfo::exists(dir.path(u"missing"_s)));
    EXPECT_TRUE(entriesOf(dir.path(u"folder"_s)).isEmpty());
}

// A read-only file in a folder that the user may write: replacing it by a rename would
// succeed, so the write must refuse it by itself. Root is not stopped by permissions,
// so under root the write runs in a child that has become the unprivileged "nobody".
TEST(FileCommandAtomicWrite, RefusesAReadOnlyFileAndLeavesItUntouched)
{
    constexpr uid_t kNobody = 65534;
    // The child has its own copy of memory, so its result can reach the parent only as an exit
    // status. Each outcome therefore has a small number of its own.
    constexpr int kRefused = 0, kWritten = 1, kOtherFailure = 2, kNoSwitch = 3;
    TempDir dir;
    const QString folder = dir.path(u"user"_s);
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = dir.write(u"user/custom_phrase.txt"_s, "old\r\n");
    const QByteArray nativePath = QFile::encodeName(path);
    ASSERT_EQ(::chmod(nativePath.constData(), 0444), 0);

    int outcome = kOtherFailure;
    // Returns a code instead of asserting, because a failure recorded in the child would be lost
    // with it. Catching everything keeps an exception from unwinding into the copy of the test
    // runner that the child carries.
    const auto attempt = [&]() -> int {
        try {
            writeFileAtomically(path, "new\r\n");
            return kWritten;
        } catch (const Failure& failure) {
            return failure.description().isEmpty() ? kOtherFailure : kRefused;
        } catch (...) {
            return kOtherFailure;
        }
    };
    if (::geteuid() != 0) {
        outcome = attempt();
    } else {
        const QByteArray nativeRoot = QFile::encodeName(dir.path(QString()));
        const QByteArray nativeFolder = QFile::encodeName(folder);
        // Lets other users pass through the temporary folder without listing it; without that the
        // unprivileged child could not reach the file below.
        ASSERT_EQ(::chmod(nativeRoot.constData(), 0711), 0);
        // The child must own the folder so that a rename in it would be permitted. The mode 0444
        // of the file is then the only thing that speaks against the write.
        ASSERT_EQ(::chown(nativeFolder.constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(nativePath.constData(), kNobody, kNobody), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The groups are given up before the user, because after setuid the process no longer
            // has the right to change them. The access check confirms that the folder is writable
            // for the new user; both exits use _exit, which runs no destructors or exit handlers
            // of the copied test process.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
                ::access(nativeFolder.constData(), W_OK) != 0)
                ::_exit(kNoSwitch);
            ::_exit(attempt());
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit status, and reading one would give a meaningless
        // outcome.
        ASSERT_TRUE(WIFEXITED(status));
        outcome = WEXITSTATUS(status);
        if (outcome == kNoSwitch)
            GTEST_SKIP() << "cannot switch to an unprivileged user to test a read-only file";
    }

    EXPECT_EQ(outcome, kRefused);
    EXPECT_EQ(TempDir::read(path), "old\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(nativePath.constData(), &info), 0);
    // The refusal must not have made the file writable on the way, so its mode is compared as well
    // as its contents.
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    EXPECT_EQ(entriesOf(folder), QStringList{u"custom_phrase.txt"_s});
}

#endif // Q_OS_UNIX

} // namespace
} // namespace tovalune::testing
