// The Rime commands of the window: the schema check in the status bar with its 启用…,
// opening a phrase table of a deployed schema, deploying by hand and after a save, and
// what the user sees when Rime's files or its front end let them down.

#include "app/status/status_notices.h"
#include "base/backup_store.h"
#include "support/fake_rime_platform.h"
#include "support/stand_in_front_end.h"
#include "window_fixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStatusBar>

#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace tovalune::testing {
namespace {

// The engine lists a plain table_translator and no translator for custom_phrase, so the window
// reports custom_phrase.txt as not loaded and offers to enable it. Tests that expect the enable
// button rely on that gap, so adding a phrase translator here would break them.
const QByteArray kWubiSchema = "schema:\n  schema_id: wubi86\n  name: \"五笔86\"\n"
                               "engine:\n  translators:\n    - table_translator\n"
                               "translator:\n  dictionary: wubi86\n";

// A window whose Rime is ibus in a user folder below the test's folder, with a stand-in
// for the ibus program whose steps the test chooses. (fcitx5 is called over D-Bus: the
// rime tests answer that call on a bus of their own.)
class RimeWindowTest : public WindowTest {
protected:
    // Members declared in this class are initialised before this body runs, so the fake platform
    // already exists here and the environment gets the same object. A test can therefore still add
    // programs to it afterwards. The user folder is created up front, because its presence is what
    // makes ibus the front end; tests for a missing folder remove it again.
    RimeWindowTest()
    {
        platform->home = dir.path(QStringLiteral("home"));
        platform->realFiles = true;
        QDir().mkpath(userFolder());
        rimeEnvironment.platform = platform;
    }

    QString userFolder() const { return dir.path(QStringLiteral("home/.config/ibus/rime")); }
    QString userFile(const QString& name) const { return userFolder() + u'/' + name; }
    // Returns the path of the written file, which callers hand to startWith() or compare with what
    // the window shows. The parent folder is made first because names such as
    // build/wubi86.schema.yaml lie one level down. The relative path repeats the one in
    // userFolder(), so the two must change together.
    QString writeUserFile(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(userFile(name)).absolutePath());
        return dir.write(QStringLiteral("home/.config/ibus/rime/") + name, bytes);
    }

    void frontEnd(const StandInFrontEnd& steps)
    {
        platform->programs[QStringLiteral("ibus")] = steps.install(dir, QStringLiteral("ibus"));
    }
    // A front end that deploys at once.
    StandInFrontEnd deploysNow() const { return StandInFrontEnd().deploys(userFolder()); }

    // A deployed Wubi-86 that loads no phrase file, selected by the user, with
    // custom_phrase.txt opened at start-up.
    void startWithStockWubi()
    {
        // previously_selected_schema has to match the name of the file written under build: wubi86
        // leads to build/wubi86.schema.yaml. Both files must be in place before startWith(), since
        // tests read the result of the check as soon as the window is up.
        writeUserFile(
            QStringLiteral("user.yaml"),
            "var:\n  last_build_time: 1700000000\n  previously_selected_schema: wubi86\n");
        writeUserFile(QStringLiteral("build/wubi86.schema.yaml"), kWubiSchema);
        startWith(
            writeUserFile(QStringLiteral("custom_phrase.txt"), kHeader + "托瓦伦\ttvlu\t3\r\n"));
    }

    // Start-up opens the file named by last_file, so the configuration must be written before
    // start(). This way the schema check has a file to judge without the test going through an
    // open dialog.
    void startWith(const QString& phraseFile)
    {
        dir.write(QStringLiteral("config.json"),
                  QStringLiteral("{\"last_file\": \"%1\"}").arg(phraseFile).toUtf8());
        start();
    }

    QLabel* checkLabel() const { return widget<QLabel>("rime_check_label"); }
    QPushButton* enableButton() const { return widget<QPushButton>("rime_enable_button"); }
    QAction* action(const char* name) const { return widget<QAction>(name); }

    // Handles events while it waits, which lets a deployment running in the background finish and
    // report. It returns false on a timeout instead of failing the test, so callers wrap it in an
    // assertion and print the notice that was there. A pattern matches anywhere in the notice
    // unless it is anchored.
    bool waitForNotice(const QRegularExpression& pattern, int timeoutMs = 15000) const
    {
        return QTest::qWaitFor([&] { return pattern.match(notice()).hasMatch(); }, timeoutMs);
    }

    // Held both here and in rimeEnvironment, so what a test changes through this pointer is what
    // the window's Rime code sees.
    std::shared_ptr<FakeRimePlatform> platform = std::make_shared<FakeRimePlatform>();
};

// The time of day differs on each run, so its shape is checked and not its value: "部署完成 14:05:09"
// matches. The anchors keep a longer notice that merely contains this text from passing.
const QRegularExpression kDeployed(QStringLiteral("^部署完成 \\d\\d:\\d\\d:\\d\\d$"));

TEST_F(RimeWindowTest, TheWholeLoopWithTheRealDeployer)
{
    // Searches the PATH and gives an empty string when the program is not found.
    const QString deployer = QStandardPaths::findExecutable(QStringLiteral("rime_deployer"));
    if (deployer.isEmpty())
        GTEST_SKIP() << "rime_deployer (librime-bin) is not installed";
    // This is the shared data folder that the build below is given, so the schema must be there
    // and not merely somewhere on the machine.
    if (!QFileInfo::exists(QStringLiteral("/usr/share/rime-data/wubi86.schema.yaml")))
        GTEST_SKIP() << "the Wubi-86 schema (rime-data-wubi) is not installed";
    // A real first deployment of Wubi-86 alone, selected by the user.
    writeUserFile(QStringLiteral("default.custom.yaml"),
                  "patch:\n  schema_list:\n    - schema: wubi86\n");
    writeUserFile(QStringLiteral("user.yaml"), "var:\n  previously_selected_schema: wubi86\n");
    const QStringList build{QStringLiteral("--build"), userFolder(),
                            QStringLiteral("/usr/share/rime-data"),
                            userFile(QStringLiteral("build"))};
    // Blocks until the deployer ends. A program that cannot be started gives -2 and a crash gives
    // -1, so 0 means it ran and succeeded. Without a deployed schema the rest would prove nothing,
    // hence the assertion that stops the test.
    ASSERT_EQ(QProcess::execute(deployer, build), 0);
    frontEnd(StandInFrontEnd().runs(deployer, build));
    startWith(writeUserFile(QStringLiteral("custom_phrase.txt"), kHeader + "托瓦伦\ttvlu\t3\r\n"));

    EXPECT_EQ(checkLabel()->text(), QStringLiteral("当前方案 五笔86 没有加载 custom_phrase.txt"));
    EXPECT_TRUE(checkLabel()->isVisibleTo(window.get()));
    EXPECT_TRUE(enableButton()->isVisibleTo(window.get()));

    // Asked first, with the file it writes and what it writes there; cancelled, nothing.
    QTest::mouseClick(enableButton(), Qt::LeftButton);
    ASSERT_EQ(dialogs->confirmations.size(), 1u);
    EXPECT_EQ(dialogs->confirmations[0].text,
              QStringLiteral("要让当前方案加载 custom_phrase.txt，将新建 %1，然后重新部署。")
                  .arg(QDir::toNativeSeparators(userFile(QStringLiteral("wubi86.custom.yaml")))));
    EXPECT_TRUE(dialogs->confirmations[0].details.contains(u"custom_phrase"));
    EXPECT_FALSE(QFileInfo::exists(userFile(QStringLiteral("wubi86.custom.yaml"))));
    EXPECT_TRUE(enableButton()->isVisibleTo(window.get()));

    // The first click found no queued answer and counted as a refusal. With a yes queued, the same
    // button now writes the file and starts the deployment.
    dialogs->confirmAnswers = {true};
    QTest::mouseClick(enableButton(), Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(userFile(QStringLiteral("wubi86.custom.yaml"))));
    // Read straight after the click, before events are handled again: the file is written and the
    // deployment begun within the click, while its end is reported later.
    EXPECT_EQ(notice(), QStringLiteral("正在部署…"));
    // Stops the test on failure, because the label and button below change only with the newly
    // built schema.
    ASSERT_TRUE(waitForNotice(kDeployed)) << notice().toStdString();
    // The schema now loads the file: the warning is gone.
    EXPECT_FALSE(checkLabel()->isVisibleTo(window.get()));
    EXPECT_FALSE(enableButton()->isVisibleTo(window.get()));
    // The custom file was new, so there were no comments to lose and no warning to show.
    EXPECT_TRUE(dialogs->messages.empty());
}

// The code tvlu is in the opened table, so a preview that looked at the file alone would offer its
// phrase. The selected schema does not load that file, and the line has to say so instead.
TEST_F(RimeWindowTest, ThePreviewPromisesNothingFromAFileTheSchemaDoesNotLoad)
{
    frontEnd(deploysNow());
    startWithStockWubi();
    // Makes sure the check has found the file not loaded before the preview is judged by that
    // finding.
    ASSERT_TRUE(enableButton()->isVisibleTo(window.get()));
    widget<QLineEdit>("code_box")->setText(QStringLiteral("tvlu"));
    auto* preview = widget<QLabel>("code_preview");
    // The preview follows a change of the code box once its events are handled, so the text is
    // waited for and not read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return preview->text().startsWith(QStringLiteral("当前方案不加载此文件"));
    })) << preview->text().toStdString();
    // A warning is drawn on a line of its own.
    widget<QLineEdit>("code_box")->setText(QStringLiteral("Tvlu"));
    auto* warnings = widget<QLabel>("code_warnings");
    EXPECT_TRUE(QTest::qWaitFor([&] { return warnings->isVisibleTo(window.get()); }));
    // The capital T is what lies outside a–z; the other three letters are fine.
    EXPECT_EQ(warnings->text(), QStringLiteral("⚠输入码含有 a–z 以外的字符"));
    EXPECT_FALSE(preview->text().contains(u'⚠'));
}

// The selected schema is deployed and readable, so the place of the phrase file is the one thing
// left to complain about.
TEST_F(RimeWindowTest, AFileOutsideTheUserFolderIsSaidToBeUnread)
{
    writeUserFile(QStringLiteral("user.yaml"), "var:\n  previously_selected_schema: wubi86\n");
    writeUserFile(QStringLiteral("build/wubi86.schema.yaml"), kWubiSchema);
    startWith(writePhraseFile(QStringLiteral("custom_phrase.txt"), "A\ta\t3\r\n"));
    EXPECT_EQ(checkLabel()->text(), QStringLiteral("Rime 不读取此文件（Rime 用户文件夹：%1）")
                                        .arg(QDir::toNativeSeparators(userFolder())));
    EXPECT_TRUE(checkLabel()->isVisibleTo(window.get()));
    // Enabling would patch the schema, which cannot make Rime read a file from outside its user
    // folder, so the button is not offered.
    EXPECT_FALSE(enableButton()->isVisibleTo(window.get()));

    // The way there: the phrase tables Rime does read (here none).
    writeUserFile(QStringLiteral("build/default.yaml"), "schema_list:\n  - schema: wubi86\n");
    auto* open = widget<QPushButton>("open_rime_table_button");
    ASSERT_TRUE(open->isVisibleTo(window.get()));
    QTest::mouseClick(open, Qt::LeftButton);
    // The one deployed schema is kWubiSchema, which names no phrase table. The list to choose from
    // would be empty, so a notice appears in place of a dialog.
    EXPECT_EQ(notice(), QStringLiteral("已部署的方案没有加载任何短语表"));
}

// With neither user.yaml nor a build folder, there is no sign of an earlier deployment, and the
// window offers to deploy instead of checking a schema.
TEST_F(RimeWindowTest, ANeverDeployedFolderOffersToDeploy)
{
    frontEnd(deploysNow());
    startWith(writeUserFile(QStringLiteral("custom_phrase.txt"), kHeader + "A\ta\t3\r\n"));
    EXPECT_EQ(checkLabel()->text(), QStringLiteral("Rime 尚未在此文件夹部署过"));
    auto* deploy = widget<QPushButton>("rime_deploy_button");
    ASSERT_TRUE(deploy->isVisibleTo(window.get()));

    QTest::mouseClick(deploy, Qt::LeftButton);
    EXPECT_EQ(notice(), QStringLiteral("正在部署…"));
    EXPECT_TRUE(waitForNotice(kDeployed)) << notice().toStdString();
}

struct CheckCase {
    const char* name;
    QByteArray userYaml; // empty: no user.yaml
    // Written to build/wubi86.schema.yaml in each case, even when user.yaml is the faulty file, so
    // that a case has a single fault.
    QByteArray schema;
    // Only the start is compared, since the parser's own message or the size limit follows it.
    QString expectedStart; // {user} is the user folder
};

// Joins the Rime fixture with gtest's parameters, so each case gets a fresh folder, platform and
// window.
class SchemaCheckFaults : public RimeWindowTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(SchemaCheckFaults, AreToldInTheStatusBar)
{
    const CheckCase& c = GetParam();
    if (!c.userYaml.isEmpty())
        writeUserFile(QStringLiteral("user.yaml"), c.userYaml);
    writeUserFile(QStringLiteral("build/wubi86.schema.yaml"), c.schema);
    startWith(writeUserFile(QStringLiteral("custom_phrase.txt"), kHeader));
    // The user folder is known only once the test runs, whereas the cases are built beforehand, so
    // the placeholder is filled in here. QString::replace changes the string in place, hence the
    // copy of the constant parameter.
    EXPECT_TRUE(checkLabel()->text().startsWith(
        shownPath(QString(c.expectedStart).replace(QStringLiteral("{user}"), userFolder()))))
        << checkLabel()->text().toStdString();
    EXPECT_TRUE(checkLabel()->isVisibleTo(window.get()));
    EXPECT_FALSE(enableButton()->isVisibleTo(window.get()));
    EXPECT_TRUE(dialogs->messages.empty());
    // The file holds nothing but the header, so zero phrases is the right count. On its own that
    // would also fit a file that failed to open, which is why the current path is checked too.
    EXPECT_EQ(phrases().size(), 0u); // the file itself opened as usual
    EXPECT_TRUE(window->current_file_path().has_value());
}

// The oversized schema is kWubiSchema plus 5 × 1024 × 1024 bytes of '#', shown as 5.0 MB. The
// schema text ends with a newline, so the filler is one long YAML comment and the size alone is at
// fault. The other two cases leave a bracket open. The last argument names the tests, and gtest
// accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchemaCheckFaults,
    ::testing::Values(
        // yaml-cpp would take seconds over it, on the window's thread.
        CheckCase{
            "SchemaTooLarge", "var:\n  previously_selected_schema: wubi86\n",
            kWubiSchema + QByteArray(5 * 1024 * 1024, '#'),
            QStringLiteral("无法检查当前方案：{user}/build/wubi86.schema.yaml 有 5.0 MB，远大于")},
        CheckCase{"UserYamlNotYaml", "var: {previously_selected_schema: [\n", kWubiSchema,
                  QStringLiteral("无法检查当前方案：{user}/user.yaml 不是有效的 YAML：")},
        CheckCase{
            "SchemaNotYaml", "var:\n  previously_selected_schema: wubi86\n",
            "engine:\n  translators: [table_translator\n",
            QStringLiteral("无法检查当前方案：{user}/build/wubi86.schema.yaml 不是有效的 YAML：")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RimeWindowTest, EnableRefusesACustomFileOfAnotherShape)
{
    // A working front end is installed, so the missing deployment below comes from the refusal and
    // not from having nothing to deploy with.
    frontEnd(deploysNow());
    // Valid YAML, but patch is a list where a mapping is needed, so there are no keys to merge the
    // new setting into.
    const QByteArray old = "patch: [1, 2]\n";
    const QString custom = writeUserFile(QStringLiteral("wubi86.custom.yaml"), old);
    startWithStockWubi();
    QTest::mouseClick(enableButton(), Qt::LeftButton);
    EXPECT_TRUE(dialogs->confirmations.empty()) << "refused before anything is asked";
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].kind, MessageKind::Error);
    EXPECT_EQ(dialogs->messages[0].text,
              QStringLiteral("启用短语表时出错：%1 的结构无法合并：patch 不是映射")
                  .arg(shownPath(custom)));
    EXPECT_EQ(TempDir::read(custom), old);
    // The refusal comes before anything is written, so there was no reason to make a backup.
    EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("backups"))));
    EXPECT_NE(notice(), QStringLiteral("正在部署…"));
    EXPECT_TRUE(enableButton()->isVisibleTo(window.get()));
}

TEST_F(RimeWindowTest, EnableTellsThatCommentsWereLostAfterABackup)
{
    frontEnd(deploysNow());
    // The first line is the comment that gets lost in rewriting; the page_size setting is there to
    // show that existing patches survive the merge.
    const QByteArray old = "# 我的五笔\npatch:\n  menu/page_size: 9\n";
#ifdef Q_OS_UNIX
    // The file others may read; its copy must not be.
    const mode_t oldMask = ::umask(022);
    // The mask belongs to the whole process. The guard puts it back even when an assertion leaves
    // the test early, so later tests are not affected.
    const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
#endif
    const QString custom = writeUserFile(QStringLiteral("wubi86.custom.yaml"), old);
    startWithStockWubi();
    // The hook runs while the message is being shown, which is the only moment that proves the
    // order. A check after the click would pass even if the file were written after the warning.
    dialogs->onMessage = [&](const FakeDialogs::Message&) {
        // The user reads the warning after the file was written, before the deployment.
        EXPECT_NE(TempDir::read(custom), old);
    };
    dialogs->confirmAnswers = {true};
    QTest::mouseClick(enableButton(), Qt::LeftButton);
    ASSERT_EQ(dialogs->confirmations.size(), 1u);
    EXPECT_TRUE(dialogs->confirmations[0].text.contains(u"改写前先备份原文件"));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].kind, MessageKind::Warning);
    const QList<BackupEntry> backups =
        BackupStore(dir.path(QStringLiteral("backups")), 1).list(custom);
    ASSERT_EQ(backups.size(), 1);
    const QString backup = backups.constFirst().path;
    EXPECT_EQ(TempDir::read(backup), old);
#ifdef Q_OS_UNIX
    // Every permission bit of the group and of others; a result of zero against this mask means
    // the owner alone has access.
    constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteOther | QFileDevice::ExeOther;
    // With the mask 022 a new file normally gets 0644, which leaves read access for the group and
    // others. If the original had none of these bits, a private copy would prove nothing.
    ASSERT_NE(QFileInfo(custom).permissions() & kOthers, QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(backup).permissions() & kOthers, QFileDevice::Permissions());
    // The folder holding the copy is checked as well, since its listing would otherwise show
    // others which files were backed up.
    EXPECT_EQ(QFileInfo(QFileInfo(backup).absolutePath()).permissions() & kOthers,
              QFileDevice::Permissions());
#endif
    EXPECT_EQ(dialogs->messages[0].text, QStringLiteral("%1 中的注释没有保留，原文件已备份为 %2")
                                             .arg(shownPath(custom), shownPath(backup)));
    EXPECT_TRUE(TempDir::read(custom).contains("menu/page_size: 9"));
    EXPECT_TRUE(waitForNotice(kDeployed)) << notice().toStdString();
}

struct DeployFault {
    const char* name;
    // An empty value makes the test remove the ibus folder too, so neither a program nor a folder
    // points to a front end.
    std::optional<StandInFrontEnd> frontEnd; // none: no front end installed
    QString notice;                          // {program} is the stand-in's file name
};

class DeployFaults : public RimeWindowTest, public ::testing::WithParamInterface<DeployFault> {};

TEST_P(DeployFaults, AreToldInTheStatusBarAndTheWindowGoesOn)
{
    const DeployFault& c = GetParam();
    if (c.frontEnd) {
        // A folder of ibus makes it the front end.
        frontEnd(*c.frontEnd);
    } else {
        // The constructor has already made this folder, and it alone would make ibus the front
        // end.
        QDir(userFolder()).removeRecursively();
    }
    const QString expected = QString(c.notice).replace(
        QStringLiteral("{program}"), StandInFrontEnd::programName(QStringLiteral("ibus")));
    rimeEnvironment.deployTimeLimit = std::chrono::milliseconds(1000);
    start();
    action("deploy_action")->trigger();
    // The expected texts contain dots, as in org.freedesktop.DBus, which a pattern would read as
    // wildcards; escaping makes the comparison literal.
    ASSERT_TRUE(waitForNotice(QRegularExpression(QRegularExpression::escape(expected))))
        << notice().toStdString();
    // Deploying again works as the first time did.
    window->notices()->clearNotice();
    // The notice was cleared first because both runs end with the same text: a leftover from the
    // first would satisfy the second wait at once.
    action("deploy_action")->trigger();
    EXPECT_TRUE(waitForNotice(QRegularExpression(QRegularExpression::escape(expected))));
    EXPECT_TRUE(dialogs->messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeployFaults,
    ::testing::Values(
        DeployFault{"NoFrontEnd", std::nullopt, QStringLiteral("部署失败：没有找到 Rime 前端")},
        DeployFault{"CallFails",
                    StandInFrontEnd().fails(
                        1, QStringLiteral("Error org.freedesktop.DBus.Error.ServiceUnknown")),
                    QStringLiteral("部署失败：前端没有接受部署请求（{program} 退出码 1）：Error "
                                   "org.freedesktop.DBus.Error.ServiceUnknown")},
        DeployFault{"DeployerHangs", StandInFrontEnd().waits(30000),
                    QStringLiteral("部署失败：1 秒内没有新的部署时间")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RimeWindowTest, TheWindowIsFreeWhileTheFrontEndDeploys)
{
    // The steps run in the order given: a pause of one second, then the deployment. The pause
    // leaves time to use the editor while the front end is still busy.
    frontEnd(StandInFrontEnd().waits(1000).deploys(userFolder()));
    start();
    action("deploy_action")->trigger();
    // The command has returned while the deployment still runs, and the editor works.
    EXPECT_EQ(notice(), QStringLiteral("正在部署…"));
    // Filling and clearing the boxes must take effect before the deployment ends. A command that
    // waited for the front end would already have lost the "正在部署…" notice checked above.
    fillEditor(QStringLiteral("你好"), QStringLiteral("wqvb"), QStringLiteral("3"));
    click("clear_button");
    expectEditor(QString(), QString(), QString());
    EXPECT_TRUE(waitForNotice(kDeployed)) << notice().toStdString();
}

TEST_F(RimeWindowTest, DeployAfterSaveIsOffUntilChosenAndRemembered)
{
    frontEnd(deploysNow());
    startWithStockWubi();
    QAction* afterSave = action("deploy_after_save_action");
    EXPECT_TRUE(afterSave->isCheckable());
    EXPECT_FALSE(afterSave->isChecked());
    // The table opened at start-up gives the save a file to go to, so the missing deployment is
    // due to the setting being off.
    click("save_button");
    EXPECT_NE(notice(), QStringLiteral("正在部署…"));

    // Triggering a checkable action flips it. The setting is expected in config.json right away,
    // not when the window closes.
    afterSave->trigger();
    EXPECT_TRUE(TempDir::read(dir.path(QStringLiteral("config.json")))
                    .contains("\"deploy_after_save\": true"));
    click("save_button");
    EXPECT_EQ(notice(), QStringLiteral("正在部署…"));
    EXPECT_TRUE(waitForNotice(kDeployed)) << notice().toStdString();

    // The first window is destroyed before the second is made, so the choice can reach the new one
    // only through the saved configuration.
    window.reset();
    start();
    EXPECT_TRUE(action("deploy_after_save_action")->isChecked());
}

// Both schemas load the same table, so the list has to show one entry naming both of them. The
// test cancels the choice first and then accepts it.
TEST_F(RimeWindowTest, OpensAPhraseTableOfTheDeployedSchemas)
{
    writeUserFile(QStringLiteral("build/default.yaml"),
                  "schema_list:\n  - schema: wubi86\n  - schema: luna_pinyin\n");
    // Continues the translators list that each schema text leaves open, so its indentation must
    // fit there. The user_dict name custom_phrase is what leads to custom_phrase.txt.
    const QByteArray loadsCustomPhrase =
        "    - table_translator@custom_phrase\ncustom_phrase:\n  user_dict: custom_phrase\n"
        "  db_class: stabledb\n";
    writeUserFile(QStringLiteral("build/wubi86.schema.yaml"),
                  "schema: {schema_id: wubi86, name: 五笔86}\nengine:\n  translators:\n" +
                      loadsCustomPhrase);
    writeUserFile(QStringLiteral("build/luna_pinyin.schema.yaml"),
                  "schema: {schema_id: luna_pinyin, name: 朙月拼音}\nengine:\n  translators:\n" +
                      loadsCustomPhrase);
    writeUserFile(QStringLiteral("user.yaml"), "var:\n  previously_selected_schema: wubi86\n");
    const QString table =
        writeUserFile(QStringLiteral("custom_phrase.txt"), kHeader + "托瓦伦\ttvlu\t3\r\n");
    // No last_file was configured, so the table is not open yet and the checks of the current path
    // below mean something.
    start();

    // An answer of -1 is a cancelled dialog: the list was shown, but no file is opened.
    dialogs->itemAnswers = {-1};
    action("open_rime_table_action")->trigger();
    EXPECT_EQ(dialogs->lastItems,
              QStringList{
                  QStringLiteral("custom_phrase.txt — 五笔86（wubi86）、朙月拼音（luna_pinyin）")});
    EXPECT_NE(window->current_file_path(), std::optional<QString>(table));

    // Index 0 is the single entry. The success message appears once although the command ran
    // twice, as the cancelled run must stay silent.
    dialogs->itemAnswers = {0};
    action("open_rime_table_action")->trigger();
    EXPECT_EQ(window->current_file_path(), std::optional<QString>(table));
    EXPECT_EQ(phrases(), (std::vector<std::string>{"托瓦伦\ttvlu\t3\n"}));
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("短语导入成功！")});
    // The selected schema loads it: no warning.
    EXPECT_FALSE(checkLabel()->isVisibleTo(window.get()));
}

TEST_F(RimeWindowTest, OpeningWithoutAUserFolderSaysWhy)
{
    // ibus is installed, and its Rime has not made its folder yet.
    platform->programs[QStringLiteral("ibus")] = dir.path(QStringLiteral("front-end/ibus"));
    // Removes the folder made by the constructor, leaving a front end that is registered but has
    // no user folder.
    QDir(userFolder()).removeRecursively();
    start();
    action("open_rime_table_action")->trigger();
    // The command must stop before the chooser, since without the folder there are no deployed
    // schemas to list.
    EXPECT_EQ(dialogs->chooseItemCalls, 0);
    EXPECT_EQ(dialogs->texts(),
              QStringList{QStringLiteral("打开 Rime 短语表时出错：找不到 Rime 用户文件夹 %1")
                              .arg(shownPath(userFolder()))});
}

} // namespace
} // namespace tovalune::testing
