// Rime: open the phrase table a deployed schema loads, ask the front end to redeploy,
// and tell whether the selected schema offers the phrases of the current file at all.

#include "app/editor/code_preview_line.h"
#include "app/settings/app_settings.h"
#include "app/status/rime_status.h"
#include "app/window/win_gui.h"
#include "base/app_logging.h"
#include "base/backup_store.h"
#include "base/failure.h"
#include "rime/phrase_patch.h"
#include "rime/rime_install.h"
#include "rime/schema_tables.h"

#include <QDir>
#include <QFileInfo>

#include <map>

namespace tovalune {

// Opens a phrase table that a deployed schema loads, starts deployments, checks the schema against
// the current file, and changes a schema so that it loads that file. Everything goes through
// m_rime, which supplies the installation, the check result and the schema to enable. Enabling
// runs in a fixed order: plan, ask, back up and write, hold the check, deploy. After a save the
// check always runs, and a deployment follows only if the setting asks for it. Opening and
// enabling report their own failures instead of letting exceptions out.
void WinGUI::open_rime_phrase_table()
{
    try {
        if (!m_rime->hasPlatform())
            throw Failure(QStringLiteral("没有找到 Rime"));
        const rime::RimeInstall install = m_rime->install();
        if (!QFileInfo(install.userFolder).isDir())
            throw Failure(QStringLiteral("找不到 Rime 用户文件夹 %1").arg(install.userFolder));
        // One entry per file, naming every schema that loads it.
        std::map<QString, QStringList> schemasOfFile;
        // Keeps the order in which the tables were found, which the map, sorted by path, would
        // lose. It also turns the chosen index back into a path.
        QStringList files;
        for (const rime::PhraseTable& table : rime::deployedPhraseTables(install)) {
            // Tested before the operator[] below creates the entry; the other way round, no file
            // would ever be listed. If schemas A and B both load x.txt, the first pass adds the
            // file and the second only adds B's name, giving one item that names both.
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
        // A negative index means that nothing was chosen.
        if (chosen < 0 || chosen >= files.size())
            return;
        import_file(files.at(chosen));
    } catch (const std::exception& failure) {
        const QString message =
            QStringLiteral("打开 Rime 短语表时出错：%1").arg(describeFailure(failure));
        report_failure(message);
    }
}

void WinGUI::deploy_rime()
{
    m_rime->deploy();
}

void WinGUI::rime_after_save()
{
    check_rime_schema();
    if (m_settings->deployAfterSave())
        deploy_rime();
}

void WinGUI::check_rime_schema()
{
    const RimeStatus::CheckResult result = m_rime->checkSchema(current_file);
    m_preview->setRimeReadsFile(!result.skipsFile);
    // Without a schema in the result, the code length set earlier stays in force.
    if (result.schema)
        set_schema_max_code_length(result.schema->maxCodeLength);
}

void WinGUI::enable_current_file_in_schema()
{
    // Without a platform, an open file or a schema to enable there is nothing to change, so the
    // request ends silently.
    if (!m_rime->hasPlatform() || !current_file || m_rime->schemaToEnable().isEmpty())
        return;
    try {
        const rime::RimeInstall install = m_rime->install();
        const rime::EnablePlan plan =
            rime::planEnable(install, m_rime->schemaToEnable(), *current_file);
        // Both wordings take the same two arguments, the phrase file's name and the configuration
        // file's path, so one arg call below fills either.
        const QString question =
            plan.replacesFile
                ? QStringLiteral(
                      "要让当前方案加载 %1，将改写 %2（改写前先备份原文件），然后重新部署。")
                : QStringLiteral("要让当前方案加载 %1，将新建 %2，然后重新部署。");
        if (!m_dialogs->confirmChange(dialog_parent(), QStringLiteral("启用短语表"),
                                      question.arg(QFileInfo(*current_file).fileName(),
                                                   QDir::toNativeSeparators(plan.customFile)),
                                      QString::fromUtf8(plan.merged.text)))
            return;
        // The schema's old configuration goes where the phrase files' copies go, and is
        // kept whatever backup_count says: its comments may be lost by the rewrite.
        const rime::EnableResult result = rime::enablePhraseFile(
            install, m_rime->schemaToEnable(), *current_file, [this](const QString& path) {
                // If no backup was made, the caller gets an empty path instead of a missing value.
                return m_document->backupStore(BackupStore::kDefaultKeepCount)
                    .backupBeforeWrite(path)
                    .value_or(QString());
            });
        logging::info(
            QStringLiteral("启用短语表：%1，写入 %2").arg(*current_file, result.customFile));
        // Placed after the write and before the deployment: a write that throws skips it, so the
        // check is not held for a deployment that will not come.
        m_rime->holdCheckUntilDeployed();
        if (result.commentsLost)
            show_message(MessageKind::Warning,
                         QStringLiteral("%1 中的注释没有保留，原文件已备份为 %2")
                             .arg(result.customFile, result.backupFile));
    } catch (const std::exception& failure) {
        report_failure(QStringLiteral("启用短语表时出错：%1").arg(describeFailure(failure)));
        return;
    }
    // Reached only when the configuration was written; a refusal or a failure has returned above.
    deploy_rime();
}

} // namespace tovalune
