// Phrases on every computer: another computer's copy in Rime's sync folder merged three
// ways, this computer's table sent there after each save, the notices of news in the sync
// folder and of cloud drives' conflict copies beside the table, and odd input said.

#include "app/merge/sync_merge_dialog.h"
#include "app/merge/sync_review_model.h"
#include "app/merge/sync_session.h"
#include "base/sync_base_store.h"
#include "support/scratch_mount.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>
#include <QUndoStack>

#include <algorithm>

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

    // The first merge only adds; an entry that differs is a conflict left unticked. The
    // one other computer is reviewed without a choice of computers.
    QStringList firstRows;
    dialogs->onSyncReview = [&](SyncSession& session) {
        firstRows = describe(session);
        return true;
    };
    const int steps = window->findChild<QUndoStack*>()->count();
    action("merge_other_computer_action")->trigger();
    EXPECT_EQ(dialogs->chooseItemCalls, 0);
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

    dialogs->onSyncReview = [](SyncSession&) { return true; };
    action("merge_other_computer_action")->trigger();
    EXPECT_EQ(phrases(),
              (std::vector<std::string>{"乙\tb\t1\n", "丙\tc\t9\n", "丁\td\t1\n", "戊\te\t1\n"}));
    EXPECT_EQ(officeBase(), TempDir::read(officeCopy()));
    // What the merge brought (丙 changed, 戊 added) is selected in the list.
    std::vector<int> selected;
    for (const QModelIndex& index : phraseList()->selectionModel()->selectedRows())
        selected.push_back(index.row());
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<int>{1, 3}));

    // One undo takes the whole merge back, file included.
    action("undo_action")->trigger();
    EXPECT_EQ(phrases(),
              (std::vector<std::string>{"甲\ta\t1\n", "乙\tb\t1\n", "丙\tc\t1\n", "丁\td\t1\n"}));
    EXPECT_EQ(savedBytes(), kHeader + "甲\ta\t1\r\n乙\tb\t1\r\n丙\tc\t1\r\n丁\td\t1\r\n");
}

TEST_F(SyncWindow, TheNoticesMergeOpensTheComputerWithNewsAndTheMenuListsThemAll)
{
    writeOffice("甲\ta\t1\n乙\tb\t1\n丙\tc\t1\n");
    dir.write(u"sync/laptop/custom_phrase.txt"_s, kHeader + "甲\ta\t1\n");
    ASSERT_TRUE(QDir().mkpath(dir.path(u"sync/desk"_s)));
    dir.write(u"sync/desk/custom_phrase.txt"_s, kHeader + "甲\ta\t1\n");
    startWith("甲\ta\t1\n");
    EXPECT_EQ(changesNotice(), u"office 的短语表有 2 处新的变化"_s) << "nothing new elsewhere";
    const auto comeBack = [this] {
        QEvent activation(QEvent::ActivationChange);
        window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
        QApplication::sendEvent(window.get(), &activation);
    };

    // The notice's 合并… is office's review at once, with no choice of computers.
    QStringList reviewed;
    dialogs->onSyncReview = [&](SyncSession& session) {
        reviewed.append(session.source());
        return true;
    };
    QTest::mouseClick(widget<QPushButton>("sync_changes_merge_button"), Qt::LeftButton);
    EXPECT_EQ(dialogs->chooseItemCalls, 0);
    EXPECT_EQ(reviewed, QStringList{u"office"_s});
    EXPECT_EQ(phrases().size(), 3u);
    EXPECT_EQ(changesNotice(), QString()) << "merged: no news";

    // Office changes again; coming back to the window finds it.
    writeOffice("甲\ta\t1\n乙\tb\t1\n丙\tc\t1\n丁\td\t1\n");
    comeBack();
    EXPECT_EQ(changesNotice(), u"office 的短语表有 1 处新的变化"_s);

    // News from two computers: the notice's 合并… chooses among those two only.
    dir.write(u"sync/laptop/custom_phrase.txt"_s, kHeader + "甲\ta\t1\n戊\te\t1\n");
    comeBack();
    EXPECT_EQ(changesNotice(), u"laptop 的短语表有 1 处新的变化；office 的短语表有 1 处新的变化"_s);
    dialogs->itemAnswers = {0};
    QTest::mouseClick(widget<QPushButton>("sync_changes_merge_button"), Qt::LeftButton);
    ASSERT_EQ(dialogs->lastItems.size(), 2);
    EXPECT_TRUE(dialogs->lastItems[0].startsWith(u"laptop"_s))
        << dialogs->lastItems[0].toStdString();
    EXPECT_TRUE(dialogs->lastItems[1].startsWith(u"office"_s))
        << dialogs->lastItems[1].toStdString();
    EXPECT_EQ(reviewed, (QStringList{u"office"_s, u"laptop"_s}));

    // The menu lists every other computer with its entries, news or not.
    dialogs->itemAnswers = {};
    action("merge_other_computer_action")->trigger();
    ASSERT_EQ(dialogs->lastItems.size(), 3);
    EXPECT_TRUE(dialogs->lastItems[0].startsWith(u"desk"_s)) << dialogs->lastItems[0].toStdString();
    EXPECT_TRUE(dialogs->lastItems[0].endsWith(u"1 条"_s)) << dialogs->lastItems[0].toStdString();
    EXPECT_TRUE(dialogs->lastItems[2].endsWith(u"4 条"_s)) << dialogs->lastItems[2].toStdString();
    EXPECT_EQ(reviewed.size(), 2) << "cancelled: no review";
}

// The review dialog itself, offscreen: the few changes among many entries both sides
// have come first; the line of statuses counts each and shows one alone; any column
// sorts; 全选 / 全不选 tick what is shown.
TEST_F(SyncWindow, TheReviewShowsChangesFirstAndSortsAndFiltersByStatus)
{
    const auto line = [](int i, int weight) {
        const QString code = QString(QChar(u'a' + i % 26)) + QChar(u'a' + i / 26 % 26);
        return u"词%1\t%2\t%3\n"_s.arg(i).arg(code).arg(weight).toUtf8();
    };
    // Since the last merge office deleted 词7, changed 词5 and added 新词 among the rest;
    // both sides changed 词9.
    QByteArray base, table, copy;
    for (int i = 0; i < 300; ++i) {
        base += line(i, 1);
        table += line(i, i == 9 ? 3 : 1);
        if (i == 150)
            copy += "新词\tzz\t10\n";
        if (i != 7)
            copy += line(i, i == 5 ? 9 : i == 9 ? 4 : 1);
    }
    dir.write(u"sync/office/custom_phrase.txt"_s, copy);
    SyncSession session(u"office"_s, officeCopy(), base, readCopyTable(table),
                        CleanupMode::KeepAllEntries);
    SyncMergeDialog dialog(session);
    QTRY_VERIFY_WITH_TIMEOUT(session.isComplete(), 20000);
    auto* view = dialog.findChild<QTableView*>(u"merge_view"_s);
    ASSERT_TRUE(view);
    QAbstractItemModel* model = view->model();
    const auto column = [&](int c) {
        QStringList cells;
        for (int row = 0; row < model->rowCount(); ++row)
            cells.append(model->index(row, c).data().toString());
        return cells;
    };
    const auto statusButton = [&](std::optional<SyncStatus> status) {
        return dialog.findChild<QToolButton*>(
            status ? u"merge_status_%1"_s.arg(static_cast<int>(*status)) : u"merge_status_all"_s);
    };

    const QStringList statuses = column(SyncReviewModel::StatusColumn);
    ASSERT_EQ(statuses.size(), 301);
    EXPECT_EQ(statuses.mid(0, 4), (QStringList{u"新增"_s, u"已删除"_s, u"已修改"_s, u"冲突"_s}));
    EXPECT_EQ(statuses.mid(4), QStringList(297, u"已有"_s)) << "what both have, last";
    EXPECT_EQ(model->index(0, SyncReviewModel::TextColumn).data().toString(), u"新词"_s);
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), SyncReviewModel::StatusColumn);

    ASSERT_TRUE(statusButton(std::nullopt) && statusButton(SyncStatus::Present));
    EXPECT_EQ(statusButton(std::nullopt)->text(), u"全部 301"_s);
    EXPECT_EQ(statusButton(SyncStatus::Added)->text(), u"新增 1"_s);
    EXPECT_EQ(statusButton(SyncStatus::Present)->text(), u"已有 297"_s);
    QTest::mouseClick(statusButton(SyncStatus::Present), Qt::LeftButton);
    EXPECT_EQ(column(SyncReviewModel::StatusColumn), QStringList(297, u"已有"_s));
    EXPECT_FALSE(dialog.findChild<QPushButton*>(u"merge_tick_all"_s)->isEnabled())
        << "nothing shown can be ticked";
    QTest::mouseClick(statusButton(SyncStatus::Conflict), Qt::LeftButton);
    EXPECT_EQ(column(SyncReviewModel::TextColumn), QStringList{u"词9"_s});

    // 全不选 unticks the rows shown only.
    EXPECT_EQ(session.tickedCount(), 3);
    QTest::mouseClick(statusButton(SyncStatus::Modified), Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>(u"merge_tick_none"_s), Qt::LeftButton);
    EXPECT_EQ(session.tickedCount(), 2);
    EXPECT_EQ(dialog.findChild<QLabel*>(u"merge_summary"_s)->text(),
              u"office：4 处不同，已勾选 2 条。"_s);

    // Weights by number, texts by code point.
    QTest::mouseClick(statusButton(std::nullopt), Qt::LeftButton);
    view->sortByColumn(SyncReviewModel::WeightColumn, Qt::AscendingOrder);
    EXPECT_EQ(column(SyncReviewModel::WeightColumn).mid(297),
              (QStringList{u"1"_s, u"4"_s, u"9"_s, u"10"_s}));
    view->sortByColumn(SyncReviewModel::TextColumn, Qt::AscendingOrder);
    const QStringList texts = column(SyncReviewModel::TextColumn);
    ASSERT_EQ(texts.size(), 301);
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
        return a.toUcs4() < b.toUcs4();
    }));
    EXPECT_EQ(texts.front(), u"新词"_s) << "新 U+65B0 before 词 U+8BCD";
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

TEST_F(SyncWindow, ASyncFolderThatCannotBeWrittenIsSaidAndTheSaveStands)
{
    // A sync folder on a read-only disk (a cloud drive's folder mounted read-only, a
    // share without write rights).
    const ScratchMount disk(1 << 20);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason();
    ASSERT_TRUE(QDir().mkpath(disk.path(u"RimeSync/home"_s)));
    disk.write(u"RimeSync/home/custom_phrase.txt"_s, kHeader + "旧\tj\t1\r\n");
    disk.makeReadOnly();
    dir.write(u"installation.yaml"_s,
              "installation_id: home\nsync_dir: " + disk.path(u"RimeSync"_s).toUtf8() + "\n");
    startWith("甲\ta\t1\n");
    action("sync_after_save_action")->trigger();

    fillEditor(u"乙"_s, u"b"_s, u"1"_s);
    click("confirm_button");
    EXPECT_EQ(phrases(), (std::vector<std::string>{"甲\ta\t1\n", "乙\tb\t1\n"}));
    EXPECT_TRUE(savedBytes().contains("乙\tb\t1\r\n")) << "the save itself stands";
    const QString notice = window->notices()->stateText(u"sync_failure"_s);
    EXPECT_TRUE(notice.startsWith(u"保存后同步失败："_s)) << notice.toStdString();
    EXPECT_TRUE(notice.contains(u"只读"_s)) << notice.toStdString();
    EXPECT_EQ(TempDir::read(disk.path(u"RimeSync/home/custom_phrase.txt"_s)),
              kHeader + "旧\tj\t1\r\n");
}

// Two computers both named "home": the copy in the shared folder is the other one's. It
// is said, never overwritten, and can be merged.
TEST_F(SyncWindow, AnotherComputerWithTheSameIdIsSaidAndItsCopyKept)
{
    dir.write(
        u"installation.yaml"_s,
        "installation_id: home\ninstall_time: \"Mon Dec  1 09:00:00 2025\"\nsync_dir: sync\n");
    ASSERT_TRUE(QDir().mkpath(dir.path(u"sync/home"_s)));
    dir.write(u"sync/home/installation.yaml"_s,
              "installation_id: home\ninstall_time: \"Tue Mar  3 20:00:00 2026\"\n");
    const QByteArray twins = kHeader + "甲\ta\t1\r\n双\ts\t1\r\n";
    dir.write(u"sync/home/custom_phrase.txt"_s, twins);
    startWith("甲\ta\t1\n");
    const QString notice = window->notices()->stateText(u"shared_installation_id"_s);
    EXPECT_TRUE(notice.contains(u"installation_id「home」"_s)) << notice.toStdString();

    action("sync_after_save_action")->trigger();
    fillEditor(u"乙"_s, u"b"_s, u"1"_s);
    click("confirm_button");
    EXPECT_TRUE(savedBytes().contains("乙\tb\t1\r\n")) << "the save itself stands";
    EXPECT_TRUE(window->notices()->stateText(u"sync_failure"_s).contains(u"没有写入"_s));
    EXPECT_EQ(TempDir::read(dir.path(u"sync/home/custom_phrase.txt"_s)), twins);

    dialogs->onSyncReview = [](SyncSession&) { return true; };
    QTest::mouseClick(widget<QPushButton>("shared_id_merge_button"), Qt::LeftButton);
    EXPECT_EQ(phrases(), (std::vector<std::string>{"甲\ta\t1\n", "乙\tb\t1\n", "双\ts\t1\n"}));

    // Once this computer's Rime synced (or the other was renamed), all is as usual.
    dir.write(u"sync/home/installation.yaml"_s, TempDir::read(dir.path(u"installation.yaml"_s)));
    action("sync_now_action")->trigger();
    EXPECT_EQ(TempDir::read(dir.path(u"sync/home/custom_phrase.txt"_s)), savedBytes());
    EXPECT_EQ(window->notices()->stateText(u"shared_installation_id"_s), QString());
}

// As on Windows: a sync_dir written with the system's separators and Chinese folder
// names, computers named in Chinese.
TEST_F(SyncWindow, ChineseNamesAndTheSystemsOwnPathsWorkAlike)
{
    const QString cloud = QDir::toNativeSeparators(dir.path(u"云盘/RimeSync"_s));
    // A plain scalar, as a user writes it (backslashes and all on Windows).
    dir.write(u"installation.yaml"_s, "installation_id: 家里\nsync_dir: " + cloud.toUtf8() + "\n");
    ASSERT_TRUE(QDir().mkpath(dir.path(u"云盘/RimeSync/办公室"_s)));
    dir.write(u"云盘/RimeSync/办公室/custom_phrase.txt"_s, kHeader + "甲\ta\t1\r\n办\tl\t1\r\n");
    startWith("甲\ta\t1\n");
    EXPECT_TRUE(changesNotice().startsWith(u"办公室 的短语表有 1 处新的变化"_s))
        << changesNotice().toStdString();

    dialogs->onSyncReview = [](SyncSession&) { return true; };
    action("merge_other_computer_action")->trigger();
    EXPECT_EQ(phrases(), (std::vector<std::string>{"甲\ta\t1\n", "办\tl\t1\n"}));
    EXPECT_TRUE(SyncBaseStore(dir.path(u"sync_bases"_s)).base(phraseFile(), u"办公室"_s));

    action("sync_now_action")->trigger();
    EXPECT_EQ(TempDir::read(dir.path(u"云盘/RimeSync/家里/custom_phrase.txt"_s)), savedBytes());
    EXPECT_EQ(changesNotice(), QString());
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
