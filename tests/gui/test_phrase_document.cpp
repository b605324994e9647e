// The phrase document without a window: steps of the history and what they keep, the
// file on disk changed by another program, the entry loaded for change, backups and
// restoring one.

#include "app/document/phrase_document.h"
#include "app/document/table_change_command.h"
#include "app/settings/app_settings.h"
#include "base/backup_store.h"
#include "editor/format_text.h"
#include "phrases/entry_comparison.h"
#include "phrases/phrase_check.h"
#include "phrases/phrase_file.h"
#include "phrases/table_cleanup.h"
#include "support/temp_dir.h"

#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace tovalune::testing {
namespace {

using namespace Qt::Literals::StringLiterals;
using SaveWhen = PhraseDocument::SaveWhen;

// "t<i>\tc<i>\t1\n": distinct codes, so that the save's clean-up keeps every line.
std::string entry(int i)
{
    return "t" + std::to_string(i) + "\tc" + std::to_string(i) + "\t1\n";
}

QByteArray entries(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += QByteArray::fromStdString(entry(i));
    return bytes;
}

std::vector<std::string> linesOf(const PhraseLines& lines)
{
    return lines.toStdStrings();
}

class PhraseDocumentTest : public ::testing::Test {
protected:
    PhraseDocumentTest()
        : document(dir.path(u"backups"_s), nullptr)
    {
    }

    // Opens a file holding `body` after the standard header.
    QString openWith(const QByteArray& body)
    {
        const QString path =
            dir.write(u"custom_phrase.txt"_s, renderPhraseFile(fixedHeaderLines(), {}) + body);
        document.open(path);
        return path;
    }

    PhraseLines fileLines() const { return readPhraseFile(*document.path()); }

    const TableChange& step(int index) const
    {
        return *static_cast<const TableChangeCommand*>(document.undoStack()->command(index))
                    ->change();
    }

    // Another program writes the file, with a later time so that the change shows.
    void changeOnDisk(const QByteArray& body) const
    {
        QTest::qWait(20);
        dir.write(u"custom_phrase.txt"_s, renderPhraseFile(fixedHeaderLines(), {}) + body);
    }

    TempDir dir;
    PhraseDocument document;
};

// Answers the document's question as the test says.
class Answers final : public DocumentQuestions {
public:
    explicit Answers(std::function<FileChangedAnswer(const QString&)> answer)
        : m_answer(std::move(answer))
    {
    }
    FileChangedAnswer askFileChanged(const QString& path) override { return m_answer(path); }

private:
    std::function<FileChangedAnswer(const QString&)> m_answer;
};

TEST_F(PhraseDocumentTest, AStepKeepsOnlyTheLinesItsChangeTouched)
{
    const struct {
        const char* name;
        std::function<void(PhraseDocument::Edit&)> edit;
        qsizetype first;
        std::vector<std::string> before;
        std::vector<std::string> after;
    } cases[] = {
        {"replace one line",
         [](PhraseDocument::Edit& edit) { edit.replace(500, "new\tnw\t3\n"); },
         500,
         {entry(500)},
         {"new\tnw\t3\n"}},
        {"append",
         [](PhraseDocument::Edit& edit) { edit.append("new\tnw\t3\n"); },
         1000,
         {},
         {"new\tnw\t3\n"}},
        {"remove the first line",
         [](PhraseDocument::Edit& edit) { edit.removeAt(0); },
         0,
         {entry(0)},
         {}},
        // The save's clean-up belongs to the step: the new line takes the place of the
        // first line of its code, which the step then holds.
        {"an addition the clean-up moves",
         [](PhraseDocument::Edit& edit) { edit.append("other\tc7\t2\n"); },
         7,
         {entry(7)},
         {"other\tc7\t2\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openWith(entries(1000));
        const std::vector<std::string> tableBefore = linesOf(document.lines());
        ASSERT_TRUE(document.change(u"step"_s, c.edit, SaveWhen::Now));
        const std::vector<std::string> tableAfter = linesOf(document.lines());
        EXPECT_EQ(linesOf(fileLines()), tableAfter) << "saved with the change";

        ASSERT_EQ(document.undoStack()->count(), 1);
        EXPECT_EQ(step(0).first, c.first);
        EXPECT_EQ(linesOf(step(0).before), c.before);
        EXPECT_EQ(linesOf(step(0).after), c.after);

        document.undoStack()->undo();
        EXPECT_EQ(linesOf(document.lines()), tableBefore);
        EXPECT_EQ(linesOf(fileLines()), tableBefore) << "an undo saves again";
        document.undoStack()->redo();
        EXPECT_EQ(linesOf(document.lines()), tableAfter);
    }
}

// A line changed and the line of its code that the clean-up removed can stand far apart
// in a large table: the step keeps the two lines, not the table between them, and still
// takes back and redoes exactly, file included.
TEST_F(PhraseDocumentTest, ChangesFarApartInALargeTableAreKeptAsTheirLinesAndUndoneExactly)
{
    const struct {
        const char* name;
        std::function<void(PhraseDocument::Edit&)> edit;
    } cases[] = {
        {"a changed line takes a code far after it",
         [](PhraseDocument::Edit& edit) { edit.replace(5, "x\tc9000\t2\n"); }},
        {"a changed line takes a code far before it",
         [](PhraseDocument::Edit& edit) { edit.replace(9000, "x\tc5\t2\n"); }},
        {"an added line takes the place of the first line of its code",
         [](PhraseDocument::Edit& edit) { edit.append("x\tc3\t2\n"); }},
        {"a line removed and another changed far from it",
         [](PhraseDocument::Edit& edit) {
             edit.removeAt(2);
             edit.replace(9500, "x\tc9500\t2\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openWith(entries(10'000));
        // The first save cleans the whole table up; the change after it only its lines.
        document.save();
        const QByteArray fileBefore = TempDir::read(*document.path());
        const std::vector<std::string> tableBefore = linesOf(document.lines());
        const int stepsBefore = document.undoStack()->count();
        ASSERT_TRUE(document.change(u"step"_s, c.edit, SaveWhen::Now));
        const QByteArray fileAfter = TempDir::read(*document.path());
        const std::vector<std::string> tableAfter = linesOf(document.lines());
        ASSERT_NE(tableAfter, tableBefore);
        EXPECT_EQ(renderPhraseFile(fixedHeaderLines(), document.lines()), fileAfter);
        ASSERT_EQ(document.undoStack()->count(), stepsBefore + 1);
        EXPECT_LT(step(stepsBefore).weightBytes, 1000) << "the lines touched, not the table";

        document.undoStack()->undo();
        EXPECT_EQ(linesOf(document.lines()), tableBefore);
        EXPECT_EQ(TempDir::read(*document.path()), fileBefore);
        document.undoStack()->redo();
        EXPECT_EQ(linesOf(document.lines()), tableAfter);
        EXPECT_EQ(TempDir::read(*document.path()), fileAfter);
    }
}

TEST_F(PhraseDocumentTest, AHundredStepsAreKeptAndTheOldestGo)
{
    openWith(entries(50));
    for (int i = 0; i < 101; ++i)
        document.change(
            u"step"_s, [i](PhraseDocument::Edit& edit) { edit.replace(i % 50, entry(1000 + i)); },
            SaveWhen::Later);
    EXPECT_EQ(document.undoStack()->count(), 100);
    while (document.undoStack()->canUndo())
        document.undoStack()->undo();
    // Every step but the very first is undone.
    std::vector<std::string> expected;
    for (int i = 0; i < 50; ++i)
        expected.push_back(i == 0 ? entry(1000) : entry(i));
    EXPECT_EQ(linesOf(document.lines()), expected);
}

TEST_F(PhraseDocumentTest, WholeTableStepsBeyondTheMemoryBudgetDropTheOldestAndStayExact)
{
    // About 9 MB per whole-table step (both tables with their positions): the 256 MB
    // history holds some twenty-five of them.
    openWith(entries(150'000));
    // Each step reverses the table: after an even number of steps it is as read.
    const std::vector<std::string> asRead = linesOf(document.lines());
    constexpr int kSteps = 40;
    for (int i = 0; i < kSteps; ++i) {
        document.change(
            u"reverse"_s,
            [](PhraseDocument::Edit& edit) {
                std::vector<qsizetype> reversed(static_cast<std::size_t>(edit.lines().size()));
                for (std::size_t k = 0; k < reversed.size(); ++k)
                    reversed[k] = static_cast<qsizetype>(reversed.size() - 1 - k);
                edit.rebuild([&](PhraseLines& lines) {
                    lines.keepOnly(reversed);
                    return reversed;
                });
            },
            SaveWhen::Later);
    }
    const int kept = document.undoStack()->count();
    EXPECT_LT(kept, kSteps);
    EXPECT_GT(kept, 10);
    while (document.undoStack()->canUndo())
        document.undoStack()->undo();
    std::vector<std::string> expected = asRead;
    if ((kSteps - kept) % 2 == 1)
        std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(linesOf(document.lines()), expected);
}

TEST_F(PhraseDocumentTest, AFileChangedOnDiskIsAnnouncedOnceAndAskedAboutBeforeAWrite)
{
    const QString path = openWith(entries(3));
    QSignalSpy announced(&document, &PhraseDocument::changedOnDisk);
    QStringList asked;
    FileChangedAnswer answer = FileChangedAnswer::Cancel;
    int reloads = 0;
    QObject::connect(&document, &PhraseDocument::tableRead,
                     [&](const QString&, PhraseDocument::ReadCause cause) {
                         reloads += cause == PhraseDocument::ReadCause::Reloaded ? 1 : 0;
                     });
    Answers answers([&](const QString& file) {
        asked.append(file);
        return answer;
    });
    document.setQuestions(&answers);
    changeOnDisk(entries(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return announced.count() > 0; }, 5000));
    changeOnDisk(entries(1));
    QTest::qWait(100);
    EXPECT_EQ(announced.count(), 1) << "said once until the document is in step again";

    const auto append = [](PhraseDocument::Edit& edit) { edit.append("x\tx\t1\n"); };
    EXPECT_FALSE(document.change(u"add"_s, append, SaveWhen::Now));
    EXPECT_EQ(document.lines().size(), 3) << "cancelled: nothing changed";
    EXPECT_EQ(readPhraseFile(path).size(), 1);
    EXPECT_TRUE(document.change(
        u"delete"_s, [](PhraseDocument::Edit& edit) { edit.removeAt(0); }, SaveWhen::Later))
        << "a change that waits for the save is not asked about";
    EXPECT_EQ(asked, QStringList{path});

    answer = FileChangedAnswer::Reload;
    EXPECT_FALSE(document.change(u"add"_s, append, SaveWhen::Now));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(linesOf(document.lines()), std::vector<std::string>{entry(0)})
        << "the other program's version was read";
    changeOnDisk("y\ty\t1\n");

    answer = FileChangedAnswer::Overwrite;
    EXPECT_TRUE(document.change(u"add"_s, append, SaveWhen::Now));
    EXPECT_EQ(linesOf(readPhraseFile(path)), (std::vector<std::string>{entry(0), "x\tx\t1\n"}));
    // What the write replaced was backed up: the other program's version.
    const QList<BackupEntry> backups = document.backups().store().list(path);
    ASSERT_FALSE(backups.isEmpty());
    EXPECT_EQ(readPhraseFile(backups.front().path).size(), 1);
}

// Written over another program's change on the user's word: the undo gives back what the
// write replaced, the other program's version, not the file as it was first read.
TEST_F(PhraseDocumentTest, UndoAfterWritingOverAnotherProgramsChangeGivesItsVersionBack)
{
    const QString path = dir.write(u"custom_phrase.txt"_s, "# theirs\n\n\n\n\na\tk\t1\n");
    document.open(path);
    Answers overwrite([](const QString&) { return FileChangedAnswer::Overwrite; });
    document.setQuestions(&overwrite);
    QTest::qWait(20);
    const QByteArray theirs = "# theirs, changed\n\n\n\n\nb\tj\t2\n";
    dir.write(u"custom_phrase.txt"_s, theirs);

    ASSERT_TRUE(document.change(
        u"add"_s, [](PhraseDocument::Edit& edit) { edit.append("c\tl\t3\n"); }, SaveWhen::Now));
    ASSERT_NE(TempDir::read(path), theirs);
    document.undoStack()->undo();
    EXPECT_EQ(TempDir::read(path), theirs);
}

TEST_F(PhraseDocumentTest, TheEntryLoadedForChangeFollowsItsLine)
{
    openWith(entries(5));
    const auto removeAt = [this](qsizetype row) {
        document.change(
            u"delete"_s, [row](PhraseDocument::Edit& edit) { edit.removeAt(row); },
            SaveWhen::Later);
    };
    document.setEditIndex(3);
    removeAt(1);
    EXPECT_EQ(document.editIndex(), std::optional<qsizetype>(2)) << "a line above went";
    removeAt(4 - 1);
    EXPECT_EQ(document.editIndex(), std::optional<qsizetype>(2)) << "a line below went";
    // An undo that moves the line drops the edit; one that leaves it in place keeps it.
    document.undoStack()->undo();
    EXPECT_EQ(document.editIndex(), std::optional<qsizetype>(2));
    document.undoStack()->undo();
    EXPECT_FALSE(document.editIndex().has_value());
    document.setEditIndex(1);
    removeAt(1);
    EXPECT_FALSE(document.editIndex().has_value()) << "its own line went";
}

TEST_F(PhraseDocumentTest, RestoringABackupWritesItsBytesAndIsOneStep)
{
    const QString path = openWith(entries(2));
    const QByteArray original = TempDir::read(path);
    // A save that drops a line leaves the original in the backups.
    document.change(
        u"add"_s, [](PhraseDocument::Edit& edit) { edit.append("dup\tc0\t1\n"); }, SaveWhen::Now);
    const QList<BackupEntry> backups = document.backups().store().list(path);
    ASSERT_EQ(backups.size(), 1);
    const std::vector<std::string> changed = linesOf(document.lines());

    QSignalSpy backupFailed(&document, &PhraseDocument::backupFailed);
    ASSERT_TRUE(document.restore(backups.front().path));
    EXPECT_EQ(backupFailed.count(), 0);
    EXPECT_EQ(TempDir::read(path), original) << "the backup's own bytes";
    EXPECT_EQ(document.undoStack()->count(), 2);
    EXPECT_EQ(document.undoStack()->undoText(), u"恢复备份"_s);
    document.undoStack()->undo();
    EXPECT_EQ(linesOf(document.lines()), changed);
    EXPECT_EQ(linesOf(readPhraseFile(path)), changed) << "taken back and saved";
}

TEST_F(PhraseDocumentTest, ABackupThatFailsIsReportedOnceAndTheWriteGoesOn)
{
    dir.write(u"backups"_s, "a file where the folder should be");
    const QString path = openWith(entries(1));
    PhraseDocument::SaveReport first = document.saveAs(path);
    EXPECT_FALSE(first.backup.has_value());
    EXPECT_TRUE(first.backupFailure.startsWith(u"无法备份 "_s))
        << first.backupFailure.toStdString();
    document.change(
        u"add"_s, [](PhraseDocument::Edit& edit) { edit.append("b\tb\t1\n"); }, SaveWhen::Later);
    const PhraseDocument::SaveReport second = document.saveAs(path);
    EXPECT_TRUE(second.backupFailure.isEmpty());
    EXPECT_EQ(readPhraseFile(path).size(), 2);
}

// A file another program wrote (its own header, LF line ends, no last line end, a line
// Rime cannot read) comes back byte for byte when the first change is undone, and the
// change's own bytes when it is redone.
TEST_F(PhraseDocumentTest, UndoWritesBackTheBytesOfAFileAnotherProgramWrote)
{
    const QByteArray foreign = QByteArrayLiteral("# my table\n# notes\n\n\n\n"
                                                 "a\tk\t1\nbroken line\nb\tj\t2");
    const QString path = dir.write(u"custom_phrase.txt"_s, foreign);
    document.open(path);
    ASSERT_TRUE(document.change(
        u"添加"_s, [](PhraseDocument::Edit& edit) { edit.append("c\tl\t3\n"); }, SaveWhen::Now));
    const QByteArray saved = TempDir::read(path);
    ASSERT_NE(saved, foreign);
    ASSERT_TRUE(document.isSaved());

    document.undoStack()->undo();
    EXPECT_EQ(TempDir::read(path), foreign);
    EXPECT_EQ(linesOf(document.lines()),
              (std::vector<std::string>{"a\tk\t1\n", "broken line\n", "b\tj\t2"}));
    document.undoStack()->redo();
    EXPECT_EQ(TempDir::read(path), saved);
    EXPECT_EQ(linesOf(document.lines()),
              (std::vector<std::string>{"a\tk\t1\n", "b\tj\t2", "c\tl\t3\n"}));
}

// A deletion waits for the next save; a change saved after it takes the file back to what
// it held before the change, the deleted line still in it.
TEST_F(PhraseDocumentTest, UndoAfterAPendingDeletionGivesTheFileBackWithTheLineInIt)
{
    const QString path = openWith(entries(3));
    const QByteArray original = TempDir::read(path);
    document.change(
        u"删除"_s, [](PhraseDocument::Edit& edit) { edit.removeAt(1); }, SaveWhen::Later);
    EXPECT_FALSE(document.isSaved());
    document.change(
        u"添加"_s, [](PhraseDocument::Edit& edit) { edit.append(entry(9)); }, SaveWhen::Now);
    ASSERT_FALSE(TempDir::read(path).contains("t1\tc1"));

    document.undoStack()->undo();
    EXPECT_EQ(TempDir::read(path), original);
    EXPECT_EQ(linesOf(document.lines()), (std::vector<std::string>{entry(0), entry(2)}));
    document.undoStack()->undo();
    EXPECT_EQ(TempDir::read(path), original);
    EXPECT_EQ(linesOf(document.lines()), (std::vector<std::string>{entry(0), entry(1), entry(2)}));
}

// A change saved with its command is written by the document itself, with the clean-up
// the settings ask for at that moment; how the save ended is announced.
TEST_F(PhraseDocumentTest, AChangeSavedNowUsesTheSettingsCleanUpAndAnnouncesTheOutcome)
{
    AppSettings settings(dir.path(u"config.json"_s));
    settings.loadKeepAllEntries();
    settings.setKeepAllEntries(true);
    PhraseDocument own(dir.path(u"own-backups"_s), &settings);
    const QString path =
        dir.write(u"custom_phrase.txt"_s, renderPhraseFile(fixedHeaderLines(), {}) + "a\tk\t1\n");
    own.open(path);
    QSignalSpy saved(&own, &PhraseDocument::saved);
    QSignalSpy written(&own, &PhraseDocument::fileWritten);
    const auto append = [](const char* line) {
        return [line](PhraseDocument::Edit& edit) { edit.append(line); };
    };

    ASSERT_TRUE(own.change(u"add"_s, append("b\tk\t1\n"), SaveWhen::Now));
    EXPECT_EQ(linesOf(readPhraseFile(path)), (std::vector<std::string>{"a\tk\t1\n", "b\tk\t1\n"}))
        << "keeping every entry, both lines of the code stay";
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(0).at(0).value<PhraseDocument::SaveReport>().path, path);
    EXPECT_EQ(written.count(), 1);

    settings.setKeepAllEntries(false);
    ASSERT_TRUE(own.change(u"add"_s, append("c\tj\t1\n"), SaveWhen::Now));
    EXPECT_EQ(linesOf(readPhraseFile(path)), (std::vector<std::string>{"b\tk\t1\n", "c\tj\t1\n"}))
        << "one line per code, the last, once the setting is off";
}

TEST_F(PhraseDocumentTest, ASaveWithoutAFileAsksForOneAndAFailedWriteSaysWhy)
{
    QSignalSpy needsPath(&document, &PhraseDocument::saveAsNeeded);
    QSignalSpy failed(&document, &PhraseDocument::saveFailed);
    QSignalSpy saved(&document, &PhraseDocument::saved);
    const auto append = [](PhraseDocument::Edit& edit) { edit.append("x\tx\t1\n"); };
    ASSERT_TRUE(document.change(u"add"_s, append, SaveWhen::Now));
    EXPECT_EQ(needsPath.count(), 1);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_FALSE(document.isSaved());

    // A folder now stands at the file's name: the write fails, the table keeps the change
    // and the step is in the history for an undo. (A removed folder would not do on
    // Windows, where the file watcher's handle keeps a deleted folder in place until the
    // handle is closed.)
    ASSERT_TRUE(QDir().mkpath(dir.path(u"taken"_s)));
    const QString path = dir.write(u"taken/custom_phrase.txt"_s,
                                   renderPhraseFile(fixedHeaderLines(), {}) + entries(2));
    document.open(path);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + u"/inside"_s));
    Answers overwrite([](const QString&) { return FileChangedAnswer::Overwrite; });
    document.setQuestions(&overwrite);
    ASSERT_TRUE(document.change(u"add"_s, append, SaveWhen::Now));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_FALSE(failed.at(0).at(0).toString().isEmpty());
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(document.lines().size(), 3);
    EXPECT_EQ(document.undoStack()->count(), 1);
    EXPECT_FALSE(document.isSaved());
}

// Every save writes what the whole-table clean-up and rendering give, whether the document
// cleaned up the one changed line or the whole table: single-entry confirms as the editor
// makes them (formatted text, a blank weight becoming the default), deletions waiting for
// the next save, codes shared with other entries, the setting switched, undo and redo.
TEST_F(PhraseDocumentTest, EverySaveWritesWhatTheWholeCleanUpGives)
{
    AppSettings settings(dir.path(u"config.json"_s));
    settings.loadKeepAllEntries();
    PhraseDocument own(dir.path(u"own-backups"_s), &settings);
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto below = [&random](qsizetype n) {
            return std::uniform_int_distribution<qsizetype>(0, n - 1)(random);
        };
        const QString texts[] = {u"词语"_s, u"词语 12"_s, u"  两行\n第二行 3"_s, u"A"_s,
                                 u"中文\u00a0７"_s};
        const std::string codes[] = {"a", "ab", "abc", "abcdefgh", "b", "xy"};
        const auto confirmLine = [&] {
            // What a confirm writes: the text formatted, a blank weight given the default.
            const std::string text = format_text(texts[below(5)], 1).toStdString();
            const std::string weight = below(3) == 0 ? kDefaultWeight.latin1() : "5";
            return makePhraseLine(text, codes[below(6)], weight);
        };
        QByteArray body;
        for (int i = 0; i < 40; ++i) {
            body += QByteArray::fromStdString(confirmLine());
            if (below(8) == 0)
                body += below(2) == 0 ? "# note\n" : "B\tab\n";
        }
        const QString path =
            dir.write(u"custom_phrase.txt"_s, renderPhraseFile(fixedHeaderLines(), {}) + body);
        own.open(path);
        for (int step = 0; step < 25; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            if (below(10) == 0)
                settings.setKeepAllEntries(!settings.keepAllEntries());
            if (below(12) == 0 && own.undoStack()->canUndo()) {
                own.undoStack()->undo();
                if (below(2) == 0)
                    own.undoStack()->redo();
                continue;
            }
            if (below(4) == 0 && own.lines().size() > 1) {
                const qsizetype row = below(own.lines().size());
                ASSERT_TRUE(own.change(
                    u"删除"_s, [row](PhraseDocument::Edit& edit) { edit.removeAt(row); },
                    SaveWhen::Later));
                continue;
            }
            own.setEditIndex(below(2) == 0 ? std::optional(below(own.lines().size()))
                                           : std::nullopt);
            const std::string line = confirmLine();
            const bool replacing = below(2) == 0;
            PhraseLines expected;
            std::optional<qsizetype> expectedEdit;
            RemovedEntries expectedRemoved;
            qsizetype expectedUnrecognized = 0;
            QSignalSpy saved(&own, &PhraseDocument::saved);
            ASSERT_TRUE(own.change(
                u"修改"_s,
                [&](PhraseDocument::Edit& edit) {
                    if (replacing)
                        edit.replace(below(edit.lines().size()), line);
                    else
                        edit.append(line);
                    expected = edit.lines();
                    const PhraseLines beforeCleanup = expected;
                    const std::vector<qsizetype> kept = cleanUpForSave(expected, own.cleanupMode());
                    if (own.editIndex()) {
                        const qsizetype moved = positionAfterRebuild(*own.editIndex(), kept);
                        expectedEdit = moved < 0 ? std::nullopt : std::optional(moved);
                    }
                    expectedRemoved = removedEntries(beforeCleanup, expected);
                    if (beforeCleanup.size() > expected.size())
                        expectedUnrecognized =
                            countUnrecognizedLines(beforeCleanup, own.cleanupMode());
                },
                SaveWhen::Now));
            ASSERT_EQ(linesOf(own.lines()), linesOf(expected));
            ASSERT_EQ(TempDir::read(path), renderPhraseFile(fixedHeaderLines(), expected));
            EXPECT_EQ(own.editIndex(), expectedEdit);
            ASSERT_EQ(saved.count(), 1);
            const auto report = saved.at(0).at(0).value<PhraseDocument::SaveReport>();
            ASSERT_TRUE(report.cleanup.has_value());
            // The report of a one-line clean-up holds only the lines it touched; what it
            // says is what comparing the whole tables says.
            const PhraseLines& after = report.cleanup->afterIn(own.lines());
            EXPECT_EQ(removedEntries(report.cleanup->before, after), expectedRemoved);
            EXPECT_EQ(report.cleanup->before.size() > after.size()
                          ? countUnrecognizedLines(report.cleanup->before, own.cleanupMode())
                          : 0,
                      expectedUnrecognized);
        }
    }
}

} // namespace
} // namespace tovalune::testing
