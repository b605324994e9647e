// Rime: open the phrase table a deployed schema loads, ask the front end to redeploy,
// and tell whether the selected schema offers the phrases of the current file at all.

#include "app/app_settings.h"
#include "app/status_notices.h"
#include "app/win_gui.h"
#include "base/app_logging.h"
#include "base/backup_store.h"
#include "base/failure.h"
#include "rime/phrase_patch.h"
#include "rime/rime_install.h"
#include "rime/rime_user_state.h"
#include "rime/schema_tables.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>
#include <map>

namespace tovalune {

namespace {

// Ties the current phrase file to a Rime installation: it lists the tables that deployed schemas
// load, starts deployments and checks whether the selected schema loads the file.
// check_rime_schema is the centre. It runs after a table is read or saved and after a successful
// deployment, and leaves its finding in the rime_check notice, m_rimeCheckSchema and
// m_schemaSkipsFile. The buttons of that notice lead on to opening a table, enabling the file or
// deploying. Enabling ends in a deployment, whose success runs the check again. The located
// installation and the last check result are kept between calls.
const QString kRimeCheckState = QStringLiteral("rime_check");

// Canonical paths see through links, but they are empty for a path that does not exist, so two
// missing folders would compare equal. Unless both exist, the cleaned absolute paths are compared
// instead: "C:/a/./b" and "C:/a/b" then count as the same.
bool sameFolder(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

} // namespace

void WinGUI::init_rime_menus()
{
    // Created on its own because addAction on the menu would append it at the end. Inserting it
    // before save_action puts it right after Import.
    auto* openTable = new QAction(QStringLiteral("打开 Rime 短语表…"), m_fileMenu);
    openTable->setObjectName(QStringLiteral("open_rime_table_action"));
    connect(openTable, &QAction::triggered, this, &WinGUI::open_rime_phrase_table);
    // Beside Import, which it resembles.
    m_fileMenu->insertAction(findChild<QAction*>(QStringLiteral("save_action")), openTable);

    QAction* deploy = m_rimeMenu->addAction(QStringLiteral("部署"), this, &WinGUI::deploy_rime);
    deploy->setObjectName(QStringLiteral("deploy_action"));

    QAction* deployAfterSave = m_settingsMenu->addAction(QStringLiteral("保存后自动部署"));
    deployAfterSave->setObjectName(QStringLiteral("deploy_after_save_action"));
    deployAfterSave->setCheckable(true);
    deployAfterSave->setChecked(m_settings->loadDeployAfterSave());
    // Connected after setChecked, so that loading the stored value does not write it back to the
    // settings.
    connect(deployAfterSave, &QAction::toggled, m_settings, &AppSettings::setDeployAfterSave);

    m_deployRunner = new rime::DeployRunner(this);
    m_deployRunner->setTimeLimit(m_environment.rime.deployTimeLimit);
    connect(m_deployRunner, &rime::DeployRunner::succeeded, this, &WinGUI::on_deploy_succeeded);
    connect(m_deployRunner, &rime::DeployRunner::failed, this, &WinGUI::on_deploy_failed);

    // The schema check stays in view while deployment notices come and go beside it.
    m_notices->addStateAction(kRimeCheckState,
                              {QStringLiteral("启用…"), QStringLiteral("rime_enable_button"),
                               [this] { enable_current_file_in_schema(); }});
    // The button names given here are the strings check_rime_schema passes to setState. A name
    // changed in one place has to change in the other.
    m_notices->addStateAction(kRimeCheckState, {QStringLiteral("打开 Rime 短语表…"),
                                                QStringLiteral("open_rime_table_button"),
                                                [this] { open_rime_phrase_table(); }});
    m_notices->addStateAction(
        kRimeCheckState,
        {QStringLiteral("部署"), QStringLiteral("rime_deploy_button"), [this] { deploy_rime(); }});
}

// Ends in import_file, so a chosen table is read, announced and logged just like an imported one.
// A missing front end or user folder is thrown as a Failure and reported by the catch block below,
// together with errors from reading the schemas.
void WinGUI::open_rime_phrase_table()
{
    try {
        if (!m_environment.rime.platform)
            throw Failure(QStringLiteral("没有找到 Rime"));
        const rime::RimeInstall install = rime_install();
        if (!QFileInfo(install.userFolder).isDir())
            throw Failure(QStringLiteral("找不到 Rime 用户文件夹 %1").arg(install.userFolder));
        // One entry per file, naming every schema that loads it.
        std::map<QString, QStringList> schemasOfFile;
        // Keeps the order in which files first turn up, which the map, sorted by path, would lose.
        // Two schemas A and B loading x.txt give one item that names both.
        QStringList files;
        for (const rime::PhraseTable& table : rime::deployedPhraseTables(install)) {
            // This test has to come before operator[] below, which inserts the path: afterwards
            // every file would look already seen.
            if (!schemasOfFile.count(table.path))
                files.append(table.path);
            schemasOfFile[table.path].append(
                QStringLiteral("%1（%2）").arg(table.schemaName, table.schemaId));
        }
        if (files.isEmpty()) {
            show_notice(QStringLiteral("已部署的方案没有加载任何短语表"));
            return;
        }
        QStringList items;
        for (const QString& path : files)
            items.append(QStringLiteral("%1 — %2").arg(QFileInfo(path).fileName(),
                                                       schemasOfFile[path].join(u'、')));
        const int chosen =
            m_dialogs->chooseItem(dialog_parent(), QStringLiteral("打开 Rime 短语表"),
                                  QStringLiteral("已部署的方案加载的短语表："), items);
        // items was built from files one by one, so the dialog's index fits both. An index outside
        // the list ends the command with the table untouched.
        if (chosen < 0 || chosen >= files.size())
            return;
        import_file(files.at(chosen));
    } catch (const std::exception& failure) {
        const QString message =
            QStringLiteral("打开 Rime 短语表时出错：%1").arg(describeFailure(failure));
        report_failure(message);
    }
}

// Lets one deployment run at a time. Requests made during a run only set m_deployAgain, so three
// of them lead to a single further deployment, started by on_deploy_succeeded.
void WinGUI::deploy_rime()
{
    if (m_deployRunner->isRunning()) {
        // What was saved meanwhile may have missed the running deployment.
        m_deployAgain = true;
        return;
    }
    try {
        if (!m_environment.rime.platform)
            throw Failure(QStringLiteral("没有找到 Rime 前端"));
        const rime::RimePlatform& platform = *m_environment.rime.platform;
        const rime::RimeInstall install = rime_install();
        const rime::DeployCommand command = rime::deployCommand(platform, install);
        // Shown before start, so that a failure raised while starting is the later notice and
        // stays visible.
        show_notice(QStringLiteral("正在部署…"));
        m_deployRunner->start(command, install.userFolder);
    } catch (const std::exception& failure) {
        // A failure before the runner has started takes the same way as one it reports, with the
        // same notice and log entry.
        on_deploy_failed(describeFailure(failure));
    }
}

void WinGUI::on_deploy_succeeded(const QDateTime& buildTime)
{
    show_notice(QStringLiteral("部署完成 %1").arg(buildTime.toString(QStringLiteral("HH:mm:ss"))));
    logging::info(QStringLiteral("部署完成"));
    // Deployment may have changed what the selected schema loads, so the earlier finding no longer
    // counts.
    check_rime_schema();
    if (m_deployAgain) {
        // Cleared before the call because deploy_rime may set it again. Clearing it afterwards
        // would lose that request.
        m_deployAgain = false;
        deploy_rime();
    }
}

// Also drops a waiting request, so a failed deployment is not followed by another one on its own.
// The user learns of it from a notice, not a dialog.
void WinGUI::on_deploy_failed(const QString& reason)
{
    m_deployAgain = false;
    const QString message = QStringLiteral("部署失败：%1").arg(reason);
    show_notice(message);
    logging::error(message);
}

// Called once the file is written. The check comes first because Save As may just have changed
// current_file, and it is needed even when no deployment follows.
void WinGUI::rime_after_save()
{
    check_rime_schema();
    if (m_settings->deployAfterSave())
        deploy_rime();
}

// Tests from the outside in and stops at the first finding: the file's folder, then whether Rime
// has been deployed there, then the selected schema. The old finding is cleared up front, so an
// early return leaves no message about a former file.
void WinGUI::check_rime_schema()
{
    m_notices->clearState(kRimeCheckState);
    m_rimeCheckSchema.clear();
    m_schemaSkipsFile = false;
    // Only starts the timer. The preview is drawn after this method has returned and so reads the
    // final m_schemaSkipsFile.
    schedule_code_preview();
    if (!m_environment.rime.platform || !current_file)
        return;
    try {
        const rime::RimeInstall install = rime_install();
        const QFileInfo file(*current_file);
        // Rime reads phrase tables from its user folder only; a file elsewhere is a copy.
        if (!sameFolder(file.absolutePath(), install.userFolder)) {
            // If the user folder does not exist either, there is no place to point to: no message
            // appears and m_schemaSkipsFile stays false.
            if (QFileInfo(install.userFolder).isDir()) {
                m_schemaSkipsFile = true;
                m_notices->setState(kRimeCheckState,
                                    QStringLiteral("Rime 不读取此文件（Rime 用户文件夹：%1）")
                                        .arg(QDir::toNativeSeparators(install.userFolder)),
                                    {QStringLiteral("open_rime_table_button")});
            }
            return;
        }
        // Without this file there is no selected schema to check, and deploying is the only action
        // offered.
        if (!QFileInfo::exists(rime::userStateFile(install.userFolder))) {
            m_notices->setState(kRimeCheckState, QStringLiteral("Rime 尚未在此文件夹部署过"),
                                {QStringLiteral("rime_deploy_button")});
            return;
        }
        const rime::SchemaCheck check = checked_schema(install, *current_file);
        set_schema_max_code_length(check.maxCodeLength);
        m_reverseLookupKey = check.reverseLookupKey;
        if (check.loadsFile)
            return;
        // Remembered for enable_current_file_in_schema, which does nothing while this is empty.
        m_rimeCheckSchema = check.schemaId;
        m_schemaSkipsFile = true;
        QStringList actions;
        // Rime loads "{name}.txt" only: another file cannot be enabled.
        if (file.suffix() == u"txt")
            actions.append(QStringLiteral("rime_enable_button"));
        m_notices->setState(
            kRimeCheckState,
            QStringLiteral("当前方案 %1 没有加载 %2").arg(check.schemaName, file.fileName()),
            actions);
    } catch (const std::exception& failure) {
        // Caught here because the saving methods call this inside their own try block: an
        // exception that got out would be reported as a failed save although the file is already
        // written.
        m_notices->setState(kRimeCheckState,
                            QStringLiteral("无法检查当前方案：%1").arg(describeFailure(failure)));
    }
}

// Locates Rime on first use and keeps the result. It dereferences the platform without a test, so
// each caller here makes sure first that one is set.
const rime::RimeInstall& WinGUI::rime_install()
{
    // Callers copy it: a dialog they show may let a file be read, which locates anew.
    if (!m_rimeInstall)
        m_rimeInstall = rime::locateRime(*m_environment.rime.platform);
    return *m_rimeInstall;
}

// Reuses the last result while the phrase file, the user folder and every file the check depended
// on are the same, which spares a full check on each save.
rime::SchemaCheck WinGUI::checked_schema(const rime::RimeInstall& install,
                                         const QString& phraseFile)
{
    if (m_schemaCheckMemo && m_schemaCheckMemo->phraseFile == phraseFile &&
        m_schemaCheckMemo->userFolder == install.userFolder &&
        std::all_of(m_schemaCheckMemo->inputs.begin(), m_schemaCheckMemo->inputs.end(),
                    [](const auto& input) {
                        const auto& [path, fingerprint] = input;
                        // A file that was missing at the time of the check must still be missing.
                        // If a custom configuration has been created since, the stored result is
                        // out of date and the check runs again.
                        return fingerprint.exists() ? fingerprint.matches(path)
                                                    : !QFileInfo::exists(path);
                    }))
        return m_schemaCheckMemo->result;
    // Dropped before the new check, so that an exception from it leaves no outdated result behind.
    m_schemaCheckMemo.reset();
    // The files are known once user.yaml names the schema, so they are stamped after the
    // check: a deployment ends by writing them, and the check follows its end.
    const rime::SchemaCheck check = rime::checkSelectedSchema(install, phraseFile);
    std::vector<std::pair<QString, FileFingerprint>> inputs;
    for (const QString& path : rime::schemaCheckInputs(install, check.schemaId))
        inputs.emplace_back(path, FileFingerprint::stat(path));
    m_schemaCheckMemo = SchemaCheckMemo{phraseFile, install.userFolder, std::move(inputs), check};
    return check;
}

// Plans the change, shows it, writes it and then deploys. The guard matches the check:
// m_rimeCheckSchema is filled only when the selected schema was found not to load the current
// file.
void WinGUI::enable_current_file_in_schema()
{
    if (!m_environment.rime.platform || !current_file || m_rimeCheckSchema.isEmpty())
        return;
    try {
        const rime::RimeInstall install = rime_install();
        const rime::EnablePlan plan = rime::planEnable(install, m_rimeCheckSchema, *current_file);
        // The names are later filled in by one arg call with two arguments, so a "%2" inside the
        // first name is not taken for the second placeholder.
        const QString question =
            plan.replacesFile
                ? QStringLiteral(
                      "要让当前方案加载 %1，将改写 %2（改写前先备份原文件），然后重新部署。")
                : QStringLiteral("要让当前方案加载 %1，将新建 %2，然后重新部署。");
        // Shows the complete merged text before anything is written. Declining leaves the
        // configuration as it is and starts no deployment.
        if (!m_dialogs->confirmChange(dialog_parent(), QStringLiteral("启用短语表"),
                                      question.arg(QFileInfo(*current_file).fileName(),
                                                   QDir::toNativeSeparators(plan.customFile)),
                                      QString::fromUtf8(plan.merged.text)))
            return;
        // The schema's old configuration goes where the phrase files' copies go, and is
        // kept whatever backup_count says: its comments may be lost by the rewrite.
        const rime::EnableResult result = rime::enablePhraseFile(
            install, m_rimeCheckSchema, *current_file, [this](const QString& path) {
                // The store may return no path, which the callback passes on as an empty string.
                return m_document->backupStore(BackupStore::kDefaultKeepCount)
                    .backupBeforeWrite(path)
                    .value_or(QString());
            });
        logging::info(
            QStringLiteral("启用短语表：%1，写入 %2").arg(*current_file, result.customFile));
        // The check stands until the deployment that follows shows the file loaded.
        m_notices->setState(kRimeCheckState, m_notices->stateText(kRimeCheckState));
        if (result.commentsLost)
            show_message(MessageKind::Warning,
                         QStringLiteral("%1 中的注释没有保留，原文件已备份为 %2")
                             .arg(result.customFile, result.backupFile));
    } catch (const std::exception& failure) {
        report_failure(QStringLiteral("启用短语表时出错：%1").arg(describeFailure(failure)));
        // Returns here because a deployment without the new configuration would not make the
        // schema load the file.
        return;
    }
    // Outside the try block, since deploy_rime handles its own failures and they should not read
    // as a failed enabling. If a deployment is already running, the request waits for it to
    // finish.
    deploy_rime();
}

} // namespace tovalune
