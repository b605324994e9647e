// Nothing is lost: backups before every write, restoring one, the notices about what a
// save removes, the keep-everything mode, and files changed by other programs.

#include "app/dialogs/restore_dialog.h"
#include "app/status/status_notices.h"
#include "base/backup_store.h"
#include "support/scratch_mount.h"
#include "window_fixture.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>

namespace tovalune::testing {
namespace {

using namespace Qt::StringLiterals;
using Lines = std::vector<std::string>;

// A phrase file shaped like those popular Rime configurations ship: a header of their
// own with comments, "text<TAB>code" lines without a weight, several texts on one code,
// and one entry both with and without a weight.
const QByteArray kRimeShaped = QByteArrayLiteral("# Rime table\n"
                                                 "# coding: utf-8\n"
                                                 "#@/db_name\tcustom_phrase.txt\n"
                                                 "#@/db_type\ttabledb\n"
                                                 "#\n"
                                                 "# 自定义短语：文字<Tab>编码<Tab>权重\n"
                                                 "# 权重可省略\n"
                                                 "邮箱\tyx\n"
                                                 "电话\tdh\n"
                                                 "电话号码\tdhhm\t2\n"
                                                 "我的电话\tdh\t1\n"
                                                 "地址\tdz\n"
                                                 "地址\tdz\t5\n"
                                                 "你好\tnh\t5\n"
                                                 "您好\tnh\n"
                                                 "拟好\tnh\t3\n");

class NothingLostTest : public WindowTest {
protected:
    // Starts the window on the default phrase file holding `bytes` as they are.
    QString startWith(const QByteArray& bytes)
    {
        const QString path = dir.write(u"custom_phrase.txt"_s, bytes);
        start();
        EXPECT_EQ(window->current_file_path(), path);
        return path;
    }

    // What the status bar says about entries a save drops, until it no longer holds.
    QString cleanupNotice() const { return window->notices()->stateText(u"cleanup"_s); }
    QString fileChangedText() const { return window->notices()->stateText(u"file_changed"_s); }

    QAction* action(const char* name) const { return widget<QAction>(name); }

    QList<BackupEntry> backupsOf(const QString& path) const
    {
        return BackupStore(dir.path(u"backups"_s), 50).list(path);
    }

    void confirm(const QString& text, const QString& code, const QString& weight = {})
    {
        fillEditor(text, code, weight);
        click("confirm_button");
    }

    QJsonObject settingsFile() const
    {
        return QJsonDocument::fromJson(TempDir::read(dir.path(u"config.json"_s))).object();
    }
};

// --- The Rime-shaped file through load, add and save ---

TEST_F(NothingLostTest, RimeShapedFileSavedOnePerCodeSaysWhatWentAndKeepsABackup)
{
    const QString path = startWith(kRimeShaped);
    // The two comment lines after the header are no entries; keeping everything keeps
    // them, and the notice says so.
    EXPECT_EQ(cleanupNotice(),
              u"此文件有 2 行注释、4 条 Rime 条目会在保存时去掉（合并同码 1 条、"
              u"去掉无权重 3 条）；要保留这些条目和注释，请点“保留它们”（设置 → 保留同码多词）"_s);

    confirm(u"测试"_s, u"cs"_s);

    EXPECT_EQ(TempDir::read(path), kHeader + QByteArrayLiteral("电话号码\tdhhm\t2\r\n"
                                                               "我的电话\tdh\t1\r\n"
                                                               "地址\tdz\t5\r\n"
                                                               "拟好\tnh\t3\r\n"
                                                               "测试\tcs\t3\r\n"));
    EXPECT_EQ(cleanupNotice(), u"保存时合并同码 1 条、去掉无权重 3 条、未能识别 2 行（已备份）"_s);
    const QList<BackupEntry> backups = backupsOf(path);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(TempDir::read(backups[0].path), kRimeShaped);
    EXPECT_TRUE(
        logText().contains(u"保存时合并同码 1 条、去掉无权重 3 条、未能识别 2 行，备份：%1"_s.arg(
            shownPath(backups[0].path))))
        << logText().toStdString();
}

TEST_F(NothingLostTest, TheReadingNoticeWaitsForTheUsersDecision)
{
    // Without the comment lines, which 查看 would otherwise show in the full check.
    QByteArray entriesOnly = kRimeShaped;
    entriesOnly.replace("# 自定义短语：文字<Tab>编码<Tab>权重\n# 权重可省略\n", "");
    const QString path = startWith(entriesOnly);
    ASSERT_FALSE(cleanupNotice().isEmpty());
    // Later notices do not take it away.
    window->show_notice(u"别的消息"_s);
    EXPECT_FALSE(cleanupNotice().isEmpty());

    // 查看 lists the lines concerned, by their numbers in the list.
    QTest::mouseClick(widget<QPushButton>("cleanup_view_button"), Qt::LeftButton);
    auto* list = widget<QListView>("cleanup_lines_list");
    QStringList shown;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        shown.append(list->model()->index(row, 0).data().toString());
    // (The file's first five lines are its header, which the list does not hold.)
    EXPECT_EQ(shown, (QStringList{u"第 1 行　邮箱　yx"_s, u"第 2 行　电话　dh"_s,
                                  u"第 7 行　你好　nh　5"_s, u"第 8 行　您好　nh"_s}));

    // 保留它们 turns keeping everything on before any save.
    QTest::mouseClick(widget<QPushButton>("cleanup_keep_button"), Qt::LeftButton);
    EXPECT_TRUE(action("keep_all_entries_action")->isChecked());
    EXPECT_EQ(cleanupNotice(), QString());
    EXPECT_TRUE(TempDir::read(dir.path(u"config.json"_s)).contains("\"keep_all_entries\": true"));
    confirm(u"测试"_s, u"cs"_s);
    EXPECT_TRUE(TempDir::read(path).contains("邮箱\tyx\r\n"));
}

TEST_F(NothingLostTest, ASaveThatDroppedEntriesOffersToTakeThemBack)
{
    const QString path = startWith(kRimeShaped);
    confirm(u"测试"_s, u"cs"_s);
    ASSERT_EQ(cleanupNotice(), u"保存时合并同码 1 条、去掉无权重 3 条、未能识别 2 行（已备份）"_s);
    auto* restore = widget<QPushButton>("cleanup_restore_button");
    ASSERT_TRUE(restore->isVisibleTo(window.get()));

    QTest::mouseClick(restore, Qt::LeftButton);
    EXPECT_EQ(TempDir::read(path), kRimeShaped);
    EXPECT_TRUE(cleanupNotice().contains(u"4 条 Rime 条目会在保存时去掉"_s))
        << cleanupNotice().toStdString();
}

TEST_F(NothingLostTest, RimeShapedFileSavedKeepingEverythingLosesNoEntry)
{
    dir.write(u"config.json"_s, R"({"keep_all_entries": true})");
    const QString path = startWith(kRimeShaped);
    EXPECT_TRUE(action("keep_all_entries_action")->isChecked());
    EXPECT_EQ(cleanupNotice(), QString()) << "nothing would go, not even the comments";

    confirm(u"测试"_s, u"cs"_s);

    // The comments stay where they were written; every entry stays as written, the
    // weightless "地址" gives way to its weighted twin in its place.
    EXPECT_EQ(TempDir::read(path),
              kHeader + QByteArrayLiteral("# 自定义短语：文字<Tab>编码<Tab>权重\r\n"
                                          "# 权重可省略\r\n"
                                          "邮箱\tyx\r\n"
                                          "电话\tdh\r\n"
                                          "电话号码\tdhhm\t2\r\n"
                                          "我的电话\tdh\t1\r\n"
                                          "地址\tdz\t5\r\n"
                                          "你好\tnh\t5\r\n"
                                          "您好\tnh\r\n"
                                          "拟好\tnh\t3\r\n"
                                          "测试\tcs\t3\r\n"));
    EXPECT_EQ(cleanupNotice(), QString());
    EXPECT_EQ(countText(), u"共 11 条短语，不重复内容 11 条"_s);
}

TEST_F(NothingLostTest, KeepingEverythingOrganizeKeepsEveryTextOfACode)
{
    dir.write(u"config.json"_s, R"({"keep_all_entries": true})");
    const QString path = startWith(kRimeShaped);

    click("organize_button");

    EXPECT_EQ(TempDir::read(path),
              kHeader + QByteArrayLiteral("# 自定义短语：文字<Tab>编码<Tab>权重\r\n"
                                          "# 权重可省略\r\n"
                                          "你好\tnh\t5\r\n"
                                          "地址\tdz\t5\r\n"
                                          "您好\tnh\r\n"
                                          "我的电话\tdh\t1\r\n"
                                          "拟好\tnh\t3\r\n"
                                          "电话\tdh\r\n"
                                          "电话号码\tdhhm\t2\r\n"
                                          "邮箱\tyx\r\n"));
}

TEST_F(NothingLostTest, OrganizeOnePerCodeReportsWhatItAndItsSaveRemoved)
{
    const QString path = startWith(kRimeShaped);
    click("organize_button");
    EXPECT_EQ(cleanupNotice(), u"整理时合并同码 1 条、去掉无权重 3 条、未能识别 2 行（已备份）"_s);
    EXPECT_EQ(TempDir::read(backupsOf(path).value(0).path), kRimeShaped);
}

TEST_F(NothingLostTest, KeepingEverythingATwoFieldRowLoadsWithAnEmptyWeight)
{
    dir.write(u"config.json"_s, R"({"keep_all_entries": true})");
    const QString path = startWith(kRimeShaped);
    clickRow(2); // 邮箱 yx
    window->edit_phrase();
    EXPECT_TRUE(dialogs->messages.empty()) << "an entry, not a malformed line";
    expectEditor(u"邮箱"_s, u"yx"_s, QString());

    click("confirm_button");

    EXPECT_TRUE(TempDir::read(path).contains("邮箱\tyx\t3\r\n"));
}

// Lines the reading leaves out are named: a line in the header's place that is neither
// header nor comment, and exact repeats; 查看 lists them by their lines in the file.
TEST_F(NothingLostTest, TheReadingNoticeNamesLinesReadAsHeaderAndMergedRepeats)
{
    window.reset();
    dir.write(u"custom_phrase.txt"_s, QByteArrayLiteral("你好 nh 3\r\n"
                                                        "世界\tanv\t2\r\n"
                                                        "# 我的注释\r\n"
                                                        "\r\n"
                                                        "中文\tkhyy\t3\r\n"
                                                        "中文\tkhyy\t3\r\n"
                                                        "\r\n"
                                                        "地址\tdz\t5\r\n"
                                                        "地址\tdz\t5\r\n"));
    start();
    ASSERT_EQ(phrases(), (std::vector<std::string>{"世界\tanv\t2\n", "中文\tkhyy\t3\n", "\n",
                                                   "地址\tdz\t5\n"}));
    EXPECT_EQ(window->notices()->stateText(u"reading"_s),
              u"读取时把前五行中的 1 行当作表头略过、合并了 2 行完全相同的行"_s);

    QTest::mouseClick(widget<QPushButton>("reading_view_button"), Qt::LeftButton);
    auto* list = widget<QListView>("reading_lines_list");
    QStringList shown;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        shown.append(list->model()->index(row, 0).data().toString());
    EXPECT_EQ(shown, (QStringList{u"第 1 行　你好 nh 3　（表头的位置）"_s,
                                  u"第 6 行　中文　khyy　3　（与前面的行相同）"_s,
                                  u"第 9 行　地址　dz　5　（与前面的行相同）"_s}));
    // A repeat finds the line it was merged into.
    list->setCurrentIndex(list->model()->index(2, 0));
    Q_EMIT list->activated(list->model()->index(2, 0));
    EXPECT_EQ(phraseList()->selectionModel()->selectedRows().value(0).row(), 3);

    // A file written by this program leaves nothing out: the notice goes.
    click("save_button");
    dialogs->openFileAnswers.push_back(phraseFile());
    click("import_button");
    EXPECT_EQ(window->notices()->stateText(u"reading"_s), QString());
}

// --- A full disk ---

// A table smaller than Qt's write buffer, on a disk with no room left: the confirm says
// the save failed, the file keeps its bytes, and nothing claims the entry was saved.
TEST_F(NothingLostTest, AConfirmOnAFullDiskSaysSoAndLeavesTheFileAsItWas)
{
    ScratchMount disk(256 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason();
    startWith(QByteArray());
    const QByteArray small = kHeader + QByteArrayLiteral("甲\tjia\t1\r\n乙\tyi\t2\r\n");
    const QString path = disk.write(u"custom_phrase.txt"_s, small);
    dialogs->openFileAnswers.push_back(path);
    click("import_button");
    ASSERT_EQ(phrases().size(), 2u);
    disk.fill();
    dialogs->messages.clear();

    confirm(u"新词"_s, u"xc"_s);

    ASSERT_FALSE(dialogs->messages.empty());
    EXPECT_EQ(dialogs->messages.front().kind, MessageKind::Error);
    EXPECT_TRUE(dialogs->messages.front().text.startsWith(u"保存文件时出错：磁盘空间不足"_s))
        << dialogs->messages.front().text.toStdString();
    EXPECT_EQ(TempDir::read(path), small);
    EXPECT_TRUE(notice().endsWith(u"，尚未保存"_s)) << notice().toStdString();
    EXPECT_FALSE(logText().contains(u"保存文件：%1"_s.arg(shownPath(path))));
}

// --- The setting ---

TEST_F(NothingLostTest, TheSettingIsStoredAndReadBack)
{
    dir.write(u"config.json"_s, R"({"format_mode": 2})");
    start();
    QAction* keepAll = action("keep_all_entries_action");
    ASSERT_TRUE(keepAll->isCheckable());
    EXPECT_FALSE(keepAll->isChecked()) << "off by default";

    keepAll->trigger();

    EXPECT_TRUE(keepAll->isChecked());
    EXPECT_EQ(settingsFile().value(u"keep_all_entries"_s), QJsonValue(true));
    EXPECT_EQ(settingsFile().value(u"format_mode"_s), QJsonValue(2)) << "other keys stay";
    EXPECT_TRUE(notice().startsWith(u"保留同码多词：已开启"_s));

    window.reset();
    start();
    EXPECT_TRUE(action("keep_all_entries_action")->isChecked());
    action("keep_all_entries_action")->trigger();
    EXPECT_EQ(settingsFile().value(u"keep_all_entries"_s), QJsonValue(false));
}

// --- Backups ---

TEST_F(NothingLostTest, EveryWriteBacksUpWhatItReplacesOnce)
{
    const QByteArray first = kHeader + "a\tk1\t1\r\n";
    const QString path = startWith(first);
    click("save_button");
    click("save_button");
    confirm(u"b"_s, u"k2"_s);
    ASSERT_EQ(backupsOf(path).size(), 1) << "the same content is copied once";

    clickRow(0);
    window->delete_phrase();
    click("organize_button");

    const QList<BackupEntry> backups = backupsOf(path);
    ASSERT_EQ(backups.size(), 2);
    EXPECT_EQ(TempDir::read(backups[0].path), kHeader + "a\tk1\t1\r\nb\tk2\t3\r\n");
    EXPECT_EQ(TempDir::read(backups[1].path), first);
    EXPECT_EQ(TempDir::read(path), kHeader + "b\tk2\t3\r\n");
}

TEST_F(NothingLostTest, SaveAsOverAnotherFileBacksThatFileUp)
{
    startWith(kHeader + "a\tk1\t1\r\n");
    const QString other = dir.write(u"other.txt"_s, "their own file");
    dialogs->saveFileAnswers.push_back(other);

    click("save_as_button");

    EXPECT_EQ(TempDir::read(other), kHeader + "a\tk1\t1\r\n");
    ASSERT_EQ(backupsOf(other).size(), 1);
    EXPECT_EQ(TempDir::read(backupsOf(other)[0].path), "their own file");
    EXPECT_TRUE(dialogs->fileChangedQuestions.isEmpty()) << "the user chose that file";
}

TEST_F(NothingLostTest, BackupCountZeroTurnsBackupsOff)
{
    dir.write(u"config.json"_s, R"({"backup_count": 0})");
    const QString path = startWith(kRimeShaped);
    click("save_button");
    EXPECT_FALSE(QFileInfo::exists(dir.path(u"backups"_s)));
    EXPECT_EQ(cleanupNotice(), u"保存时合并同码 1 条、去掉无权重 3 条、未能识别 2 行（未备份）"_s);
    EXPECT_EQ(statusText(), u"✓"_s);
}

TEST_F(NothingLostTest, ABackupThatFailsIsSaidOnceAndTheSaveGoesOn)
{
    // The backups folder cannot be made: a file stands in its place.
    dir.write(u"backups"_s, "not a folder");
    const QString path = startWith(kHeader + "a\tk1\t1\r\n");

    confirm(u"b"_s, u"k2"_s);

    EXPECT_EQ(TempDir::read(path), kHeader + "a\tk1\t1\r\nb\tk2\t3\r\n");
    EXPECT_EQ(statusText(), u"✓"_s);
    const QString said = window->notices()->stateText(u"backup_failure"_s);
    EXPECT_TRUE(said.startsWith(u"无法备份 %1："_s.arg(shownPath(path)))) << said.toStdString();
    EXPECT_TRUE(said.endsWith(u"（保存照常进行）"_s));
    EXPECT_TRUE(dialogs->messages.empty());

    // Read and put away, it is not said again.
    QTest::mouseClick(widget<QPushButton>("backup_failure_dismiss"), Qt::LeftButton);
    confirm(u"c"_s, u"k3"_s);
    EXPECT_EQ(TempDir::read(path), kHeader + "a\tk1\t1\r\nb\tk2\t3\r\nc\tk3\t3\r\n");
    EXPECT_EQ(window->notices()->stateText(u"backup_failure"_s), QString()) << "said once";
    EXPECT_EQ(window->notices()->history().filter(u"无法备份"_s).size(), 1);
    EXPECT_EQ(logText().count(u"备份文件失败："_s), 2) << "logged every time";
}

// --- Restore ---

TEST_F(NothingLostTest, RestoreRoundTrip)
{
    const QByteArray original = kHeader + "a\tk1\t1\r\nb\tk2\t1\r\n";
    const QString path = startWith(original);
    clickRow(0);
    window->delete_phrase();
    EXPECT_EQ(notice(), u"已删除，下次保存时写入文件"_s);
    confirm(u"c"_s, u"k3"_s);
    ASSERT_EQ(TempDir::read(path), kHeader + "b\tk2\t1\r\nc\tk3\t3\r\n");
    // A pending edit that restoring must drop.
    doubleClickRow(0);
    ASSERT_EQ(window->edit_index(), 0);
    dialogs->backupAnswers.push_back(0);

    action("restore_backup_action")->trigger();

    ASSERT_EQ(dialogs->backupLists.size(), 1u);
    const QList<BackupChoice>& shown = dialogs->backupLists[0];
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].entries, 2);
    EXPECT_EQ(shown[0].added, 1);   // a k1 comes back
    EXPECT_EQ(shown[0].removed, 1); // c k3 goes
    EXPECT_EQ(TempDir::read(path), original);
    EXPECT_EQ(phrases(), (Lines{"a\tk1\t1\n", "b\tk2\t1\n"}));
    EXPECT_EQ(window->edit_index(), std::nullopt);
    EXPECT_EQ(statusText(), u"✓"_s);
    // The table it replaced is itself backed up, and listed first.
    const QList<BackupEntry> backups = backupsOf(path);
    ASSERT_EQ(backups.size(), 2);
    EXPECT_EQ(TempDir::read(backups[0].path), kHeader + "b\tk2\t1\r\nc\tk3\t3\r\n");
    EXPECT_TRUE(logText().contains(
        u"恢复备份：%1 -> %2"_s.arg(shownPath(backups[1].path), shownPath(path))));
}

TEST_F(NothingLostTest, RestoringARimeShapedFileGivesItsBytesBack)
{
    const QString path = startWith(kRimeShaped);
    const auto asRead = phrases();
    confirm(u"测试"_s, u"cs"_s);
    const QByteArray cleaned = TempDir::read(path);
    ASSERT_NE(cleaned, kRimeShaped) << "the save dropped entries";
    dialogs->backupAnswers.push_back(0);

    action("restore_backup_action")->trigger();

    EXPECT_EQ(TempDir::read(path), kRimeShaped) << "every line as it was, comments too";
    EXPECT_EQ(phrases(), asRead);
    EXPECT_EQ(statusText(), u"✓"_s);
    // Read as Import reads it: what a later save would remove is said again.
    EXPECT_TRUE(cleanupNotice().contains(u"4 条 Rime 条目会在保存时去掉"_s))
        << cleanupNotice().toStdString();
    const QList<BackupEntry> backups = backupsOf(path);
    ASSERT_EQ(backups.size(), 2);
    EXPECT_EQ(TempDir::read(backups[0].path), cleaned) << "what the restore replaced";

    // Undone like any change: the table before comes back and is saved.
    widget<QAction>("undo_action")->trigger();
    EXPECT_EQ(TempDir::read(path), cleaned);
}

TEST_F(NothingLostTest, RestoreCancelledOrWithoutBackupsChangesNothing)
{
    const QString path = startWith(kHeader + "a\tk1\t1\r\n");
    action("restore_backup_action")->trigger();
    EXPECT_TRUE(dialogs->backupLists.empty());
    EXPECT_EQ(notice(), u"%1 还没有备份"_s.arg(shownPath(path)));

    confirm(u"b"_s, u"k2"_s);
    const QByteArray saved = TempDir::read(path);
    action("restore_backup_action")->trigger(); // no answer queued: cancelled
    EXPECT_EQ(dialogs->backupLists.size(), 1u);
    EXPECT_EQ(TempDir::read(path), saved);
    EXPECT_EQ(backupsOf(path).size(), 1);
}

TEST(RestoreDialogTest, ListsTheBackupsAndGivesTheChosenRow)
{
    const QDateTime newest = QDateTime(QDate(2026, 12, 17), QTime(9, 30, 15, 123));
    RestoreDialog dialog(u"/r/custom_phrase.txt"_s,
                         {{newest, 19, 0, 0}, {newest.addDays(-1), 6, 13, 1}});
    auto* list = dialog.findChild<QTableWidget*>(u"backup_list"_s);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(0, 0)->text(), u"2026-12-17 09:30:15.123"_s);
    EXPECT_EQ(list->item(0, 1)->text(), u"19"_s);
    EXPECT_EQ(list->item(0, 2)->text(), u"相同"_s);
    EXPECT_EQ(list->item(1, 2)->text(), u"+13 / −1"_s);
    EXPECT_EQ(dialog.chosenRow(), 0) << "the newest is chosen at first";
    list->selectRow(1);
    EXPECT_EQ(dialog.chosenRow(), 1);
}

// --- Changed by another program ---

class ChangedOnDiskTest : public NothingLostTest {
protected:
    void SetUp() override
    {
        path = startWith(kHeader + "a\tk1\t1\r\nb\tk2\t1\r\n");
        doubleClickRow(1); // a pending edit of b
        ASSERT_EQ(window->edit_index(), 1);
        dir.write(u"custom_phrase.txt"_s, theirs);
        fillEditor(u"b2"_s, u"k2"_s, u"4"_s);
    }

    const QByteArray theirs = kHeader + "x\tk9\t1\r\nb\tk2\t1\r\nz\tk8\t1\r\n";
    QString path;
};

TEST_F(ChangedOnDiskTest, ReloadReadsTheirFileAndKeepsTheBoxes)
{
    dialogs->fileChangedAnswers.push_back(FileChangedAnswer::Reload);
    click("confirm_button");

    EXPECT_EQ(dialogs->fileChangedQuestions,
              QStringList{u"文件已被其他程序修改：%1"_s.arg(shownPath(path))});
    EXPECT_EQ(TempDir::read(path), theirs) << "nothing written";
    EXPECT_EQ(phrases(), (Lines{"x\tk9\t1\n", "b\tk2\t1\n", "z\tk8\t1\n"}));
    expectEditor(u"b2"_s, u"k2"_s, u"4"_s);
    EXPECT_EQ(window->edit_index(), std::nullopt) << "dropped, as by Import";
    EXPECT_TRUE(backupsOf(path).isEmpty());

    // Confirming again now adds to their table, and no question is asked.
    click("confirm_button");
    EXPECT_EQ(dialogs->fileChangedQuestions.size(), 1);
    EXPECT_EQ(TempDir::read(path), kHeader + "x\tk9\t1\r\nb2\tk2\t4\r\nz\tk8\t1\r\n");
}

#ifndef Q_OS_WIN
// Save As through a link to the open file is a save of that file: it asks first.
TEST_F(ChangedOnDiskTest, SaveAsThroughALinkToTheOpenFileAsksFirst)
{
    const QString link = dir.path(u"link.txt"_s);
    ASSERT_TRUE(QFile::link(path, link));
    dialogs->saveFileAnswers.push_back(link);
    click("save_as_button");

    EXPECT_EQ(dialogs->fileChangedQuestions.size(), 1);
    EXPECT_EQ(TempDir::read(path), theirs) << "Cancel, the default answer, writes nothing";
}
#endif

TEST_F(ChangedOnDiskTest, OverwriteWritesOursAndBacksUpTheirs)
{
    dialogs->fileChangedAnswers.push_back(FileChangedAnswer::Overwrite);
    click("confirm_button");

    EXPECT_EQ(dialogs->fileChangedQuestions.size(), 1) << "asked once, not again by the save";
    EXPECT_EQ(TempDir::read(path), kHeader + "a\tk1\t1\r\nb2\tk2\t4\r\n");
    EXPECT_FALSE(QTest::qWaitFor([this] { return !fileChangedText().isEmpty(); }, 300))
        << "the change was answered: nothing more to say about it";
    EXPECT_EQ(statusText(), u"✓"_s);
    ASSERT_EQ(backupsOf(path).size(), 1);
    EXPECT_EQ(TempDir::read(backupsOf(path)[0].path), theirs);
}

TEST_F(ChangedOnDiskTest, CancelWritesNothingAndShowsTheFailureMark)
{
    dialogs->fileChangedAnswers.push_back(FileChangedAnswer::Cancel);
    click("confirm_button");

    EXPECT_EQ(TempDir::read(path), theirs);
    EXPECT_EQ(statusText(), u"✗"_s);
    EXPECT_EQ(phrases(), (Lines{"a\tk1\t1\n", "b\tk2\t1\n"}));
    expectEditor(u"b2"_s, u"k2"_s, u"4"_s);
    EXPECT_EQ(window->edit_index(), 1) << "the edit is still pending";
    EXPECT_TRUE(backupsOf(path).isEmpty());

    // Every later write asks again.
    click("save_button");
    EXPECT_EQ(dialogs->fileChangedQuestions.size(), 2);
    EXPECT_EQ(TempDir::read(path), theirs);
}

TEST_F(NothingLostTest, AFileDeletedBeforeASaveIsAskedAbout)
{
    const QString path = startWith(kHeader + "a\tk1\t1\r\n");
    ASSERT_TRUE(QFile::remove(path));
    dialogs->fileChangedAnswers.push_back(FileChangedAnswer::Overwrite);
    click("save_button");
    EXPECT_EQ(dialogs->fileChangedQuestions.size(), 1);
    EXPECT_EQ(TempDir::read(path), kHeader + "a\tk1\t1\r\n");
}

TEST_F(NothingLostTest, AChangeWhileIdleIsOfferedForReloadingOnly)
{
    const QString path = startWith(kHeader + "a\tk1\t1\r\n");
    auto* reload = widget<QPushButton>("reload_button");
    EXPECT_TRUE(reload->isHidden());
    // Our own save is no change by another program.
    click("save_button");
    EXPECT_FALSE(QTest::qWaitFor([reload] { return !reload->isHidden(); }, 300));

    // Another editor saves by writing a new file and renaming it over the old one.
    const QString temporary = dir.write(u"custom_phrase.txt.new"_s, kHeader + "z\tk9\t1\r\n");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(temporary, path));

    // QTRY_* report to QTest, which gtest does not hear: wait, then check.
    EXPECT_TRUE(QTest::qWaitFor([reload] { return !reload->isHidden(); }));
    // The change stays said until it no longer holds.
    EXPECT_TRUE(fileChangedText().startsWith(u"文件已被其他程序修改：%1"_s.arg(shownPath(path))));
    EXPECT_EQ(phrases(), (Lines{"a\tk1\t1\n"})) << "nothing reloaded without the user's word";

    QTest::mouseClick(reload, Qt::LeftButton);
    EXPECT_EQ(phrases(), (Lines{"z\tk9\t1\n"}));
    EXPECT_TRUE(reload->isHidden());
    EXPECT_EQ(fileChangedText(), QString());
    EXPECT_EQ(notice(), u"已重新载入 %1"_s.arg(shownPath(path)));

    // The watch follows the new file: a second change is offered too.
    dir.write(u"custom_phrase.txt"_s, kHeader + "z\tk9\t1\r\ny\tk7\t1\r\n");
    EXPECT_TRUE(QTest::qWaitFor([reload] { return !reload->isHidden(); }));
}

} // namespace
} // namespace tovalune::testing
