// Phrases on every computer: another computer's copy in Rime's sync folder merged three
// ways, this computer's table sent there after each save, the notices of news in the sync
// folder and of cloud drives' conflict copies beside the table, and odd input said.

#include "base/sync_base_store.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace tovalune::testing {

namespace {

class SyncWindow : public WindowTest {
protected:
    // This computer is "home"; its sync folder is "sync" beside the table.
    void SetUp() override
    {
        dir.write(u"installation.yaml"_s, "installation_id: home\nsync_dir: sync\n");
        for (const QString& id : {u"office"_s, u"laptop"_s})
            ASSERT_TRUE(QDir().mkpath(dir.path(u"sync/"_s + id)));
    }
    QString officeCopy() const { return dir.path(u"sync/office/custom_phrase.txt"_s); }
    void writeOffice(const QByteArray& entries) const
    {
        dir.write(u"sync/office/custom_phrase.txt"_s, kHeader + entries);
    }
    std::optional<QByteArray> officeBase() const
    {
        return SyncBaseStore(dir.path(u"sync_bases"_s)).base(phraseFile(), u"office"_s);
    }
    QAction* action(const char* name) const { return widget<QAction>(name); }
    QString changesNotice() const { return window->notices()->stateText(u"sync_changes"_s); }
    // The rows of the review as "status|theirs|ours|ticked".
    static QStringList describe(const SyncSession& session)
    {
        QStringList rows;
        for (std::size_t i = 0; i < session.rows().size(); ++i) {
            const SyncRow& row = session.rows()[i];
            rows.append(u"%1|%2|%3|%4"_s.arg(
                syncStatusName(row.status), QString::fromStdString(row.theirs),
                QString::fromStdString(row.ours), session.ticks()[i] ? u"✓"_s : u""_s));
        }
        return rows;
    }
};

TEST_F(SyncWindow, MergesAnotherComputersCopyThreeWaysAndKeepsTheBaseOnlyWhenApplied)
{
    writeOffice("甲\ta\t1\n乙\tb\t5\n丙\tc\t1\n丁\td\t1\n");
    startWith("甲\ta\t1\n乙\tb\t1\n丙\tc\t1\n");

    // The first merge only adds; an entry that differs is a conflict left unticked.
    dialogs->itemAnswers = {0};
    QStringList firstRows;
    dialogs->onSyncReview = [&](SyncSession& session) {
        firstRows = describe(session);
        return true;
    };
    const int steps = window->findChild<QUndoStack*>()->count();
    action("merge_other_computer_action")->trigger();
    ASSERT_EQ(dialogs->lastItems.size(), 1);
    EXPECT_TRUE(dialogs->lastItems[0].startsWith(u"office"_s))
        << dialogs->lastItems[0].toStdString();
    EXPECT_TRUE(dialogs->lastItems[0].endsWith(u"4 条"_s)) << dialogs->lastItems[0].toStdString();
    EXPECT_EQ(firstRows, (QStringList{u"已有|甲\ta\t1|甲\ta\t1|"_s, u"冲突|乙\tb\t5|乙\tb\t1|"_s,
                                      u"已有|丙\tc\t1|丙\tc\t1|"_s, u"新增|丁\td\t1||✓"_s}));
    EXPECT_EQ(phrases(),
              (std::vector<std::string>{"甲\ta\t1\n", "乙\tb\t1\n", "丙\tc\t1\n", "丁\td\t1\n"}));
    EXPECT_EQ(savedBytes(), kHeader + "甲\ta\t1\r\n乙\tb\t1\r\n丙\tc\t1\r\n丁\td\t1\r\n");
    EXPECT_EQ(officeBase(), TempDir::read(officeCopy()));
    EXPECT_EQ(window->findChild<QUndoStack*>()->count(), steps + 1) << "one undo step";

    // Office deletes 甲, changes 丙's weight and adds 戊; home changed nothing of those.
    writeOffice("乙\tb\t5\n丙\tc\t9\n丁\td\t1\n戊\te\t1\n");
    const std::optional<QByteArray> baseBefore = officeBase();
    dialogs->itemAnswers = {0};
    QStringList secondRows;
    dialogs->onSyncReview = [&](SyncSession& session) {
        secondRows = describe(session);
        return false; // closed: nothing merged, the base stays
    };
    action("merge_other_computer_action")->trigger();
    // 乙 changed here only: this side stands, and the review leaves it out.
    EXPECT_EQ(secondRows,
              (QStringList{u"已修改|丙\tc\t9|丙\tc\t1|✓"_s, u"已有|丁\td\t1|丁\td\t1|"_s,
                           u"新增|戊\te\t1||✓"_s, u"已删除||甲\ta\t1|✓"_s}));
    EXPECT_EQ(officeBase(), baseBefore);
    EXPECT_EQ(phrases().size(), 4u);

    dialogs->itemAnswers = {0};
    dialogs->onSyncReview = [](SyncSession&) { return true; };
    action("merge_other_computer_action")->trigger();
    EXPECT_EQ(phrases(),
              (std::vector<std::string>{"乙\tb\t1\n", "丙\tc\t9\n", "丁\td\t1\n", "戊\te\t1\n"}));
    EXPECT_EQ(officeBase(), TempDir::read(officeCopy()));

    // One undo takes the whole merge back, file included.
    action("undo_action")->trigger();
    EXPECT_EQ(phrases(),
              (std::vector<std::string>{"甲\ta\t1\n", "乙\tb\t1\n", "丙\tc\t1\n", "丁\td\t1\n"}));
    EXPECT_EQ(savedBytes(), kHeader + "甲\ta\t1\r\n乙\tb\t1\r\n丙\tc\t1\r\n丁\td\t1\r\n");
}

TEST_F(SyncWindow, TheNoticeSaysWhatChangedElsewhereUntilItIsMerged)
{
    writeOffice("甲\ta\t1\n乙\tb\t1\n丙\tc\t1\n");
    dir.write(u"sync/laptop/custom_phrase.txt"_s, kHeader + "甲\ta\t1\n");
    startWith("甲\ta\t1\n");
    EXPECT_EQ(changesNotice(), u"office 的短语表有 2 处新的变化"_s) << "the laptop has nothing new";

    dialogs->itemAnswers = {1}; // laptop, office
    dialogs->onSyncReview = [](SyncSession&) { return true; };
    QTest::mouseClick(widget<QPushButton>("sync_changes_merge_button"), Qt::LeftButton);
    EXPECT_EQ(dialogs->syncReviews, 1);
    EXPECT_EQ(changesNotice(), QString()) << "merged: no news";

    // Office changes again; coming back to the window finds it.
    writeOffice("甲\ta\t1\n乙\tb\t1\n丙\tc\t1\n丁\td\t1\n");
    QEvent activation(QEvent::ActivationChange);
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    QApplication::sendEvent(window.get(), &activation);
    EXPECT_EQ(changesNotice(), u"office 的短语表有 1 处新的变化"_s);
}

TEST_F(SyncWindow, EachSaveSendsTheSameBytesToThisComputersFolderOnly)
{
    writeOffice("甲\ta\t1\n");
    startWith("甲\ta\t1\n");
    const QByteArray officeBefore = TempDir::read(officeCopy());
    const QString ownCopy = dir.path(u"sync/home/custom_phrase.txt"_s);

    fillEditor(u"乙"_s, u"b"_s, u"1"_s);
    click("confirm_button");
    EXPECT_FALSE(QFileInfo::exists(ownCopy)) << "off by default";

    action("sync_after_save_action")->trigger();
    EXPECT_TRUE(TempDir::read(dir.path(u"config.json"_s)).contains("\"sync_after_save\": true"));
    fillEditor(u"丙"_s, u"c"_s, u"1"_s);
    click("confirm_button");
    EXPECT_EQ(TempDir::read(ownCopy), savedBytes());
    EXPECT_EQ(TempDir::read(officeCopy()), officeBefore) << "never another computer's folder";

    // On demand, into a sync folder that is not there: said, nothing made.
    dir.write(u"installation.yaml"_s, "installation_id: home\nsync_dir: missing/drive/sync\n");
    action("sync_now_action")->trigger();
    ASSERT_FALSE(dialogs->messages.empty());
    EXPECT_TRUE(dialogs->messages.back().text.contains(u"不存在"_s))
        << dialogs->messages.back().text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path(u"missing"_s)));
}

TEST_F(SyncWindow, ConflictCopiesAreNamedMergedAndMovedAsideOnTheUsersWord)
{
    dir.write(u"custom_phrase (1).txt"_s, kHeader + "甲\ta\t1\n乙\tb\t1\n");
    // Another table of Rime's and a copy without phrases are no conflict copies.
    dir.write(u"custom_phrase_double.txt"_s, "丙\tc\t1\n");
    dir.write(u"custom_phrase 2.txt"_s, "nothing here\n");
    startWith("甲\ta\t1\n");
    const QString notice = window->notices()->stateText(u"conflict_copies"_s);
    EXPECT_TRUE(notice.contains(u"custom_phrase (1).txt"_s)) << notice.toStdString();
    EXPECT_FALSE(notice.contains(u"double"_s));
    EXPECT_FALSE(notice.contains(u"custom_phrase 2.txt"_s));

    dialogs->onSyncReview = [](SyncSession&) { return true; };
    dialogs->confirmAnswers = {true};
    QTest::mouseClick(widget<QPushButton>("conflict_copies_merge_button"), Qt::LeftButton);
    EXPECT_EQ(phrases(), (std::vector<std::string>{"甲\ta\t1\n", "乙\tb\t1\n"}));
    EXPECT_FALSE(QFileInfo::exists(dir.path(u"custom_phrase (1).txt"_s)));
    EXPECT_EQ(TempDir::read(dir.path(u"backups/冲突副本/custom_phrase (1).txt"_s)),
              kHeader + "甲\ta\t1\n乙\tb\t1\n")
        << "moved, never deleted";
    EXPECT_EQ(window->notices()->stateText(u"conflict_copies"_s), QString());
}

TEST_F(SyncWindow, OddInputIsSaidAndChangesNothing)
{
    // A copy written on Windows by another editor: UTF-16 with CR LF.
    QByteArray utf16("\xff\xfe");
    const QString text = u"甲\ta\t1\r\n乙\tb\t2\r\n"_s;
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    dir.write(u"sync/office/custom_phrase.txt"_s, utf16);
    // A copy far beyond any phrase table.
    ASSERT_TRUE(QDir().mkpath(dir.path(u"sync/huge"_s)));
    QFile huge(dir.path(u"sync/huge/custom_phrase.txt"_s));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(qint64(65) << 20));
    huge.close();
    startWith("甲\ta\t1\n");

    dialogs->itemAnswers = {0, 1}; // huge, then office
    dialogs->onSyncReview = [](SyncSession&) { return true; };
    action("merge_other_computer_action")->trigger();
    ASSERT_EQ(dialogs->lastItems.size(), 2);
    EXPECT_TRUE(dialogs->lastItems[0].contains(u"无法读取"_s))
        << dialogs->lastItems[0].toStdString();
    EXPECT_EQ(phrases(), (std::vector<std::string>{"甲\ta\t1\n"})) << "nothing from the huge copy";
    action("merge_other_computer_action")->trigger();
    EXPECT_EQ(phrases(), (std::vector<std::string>{"甲\ta\t1\n", "乙\tb\t2\n"}));

    // A broken installation.yaml is named; nothing is listed.
    dir.write(u"installation.yaml"_s, "installation_id: [home\n");
    const int lists = dialogs->chooseItemCalls;
    action("merge_other_computer_action")->trigger();
    EXPECT_EQ(dialogs->chooseItemCalls, lists);
    ASSERT_FALSE(dialogs->messages.empty());
    EXPECT_TRUE(dialogs->messages.back().text.contains(u"installation.yaml"_s))
        << dialogs->messages.back().text.toStdString();
}

} // namespace

} // namespace tovalune::testing
