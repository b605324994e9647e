/*
 * Carries out the Rime actions of the window: deploying, choosing a deployed phrase table to open,
 * and making a schema load the current file. The last two also start from signals of the Rime
 * status. Opening ends in a signal with the chosen path, while enabling asks first, then writes
 * the configuration and finally deploys. Exceptions in the preparation of either are turned into a
 * message for the user.
 */
#include "app/status/rime_commands.h"

#include "app/dialogs/command_feedback.h"
#include "app/document/phrase_document.h"
#include "app/status/rime_status.h"
#include "base/app_logging.h"
#include "base/app_paths.h"
#include "base/failure.h"
#include "rime/phrase_patch.h"
#include "rime/rime_install.h"
#include "rime/schema_tables.h"

#include <QDir>
#include <QFileInfo>

#include <map>

namespace tovalune {

RimeCommands::RimeCommands(RimeStatus* rime, PhraseDocument* document, CommandFeedback* feedback,
                           QObject* parent)
    : QObject(parent)
    , m_rime(rime)
    , m_document(document)
    , m_feedback(feedback)
{
    connect(rime, &RimeStatus::enableRequested, this, &RimeCommands::enableCurrentFileInSchema);
    connect(rime, &RimeStatus::openTableRequested, this, &RimeCommands::openRimePhraseTable);
}

void RimeCommands::deploy()
{
    m_rime->deploy();
}

void RimeCommands::openRimePhraseTable()
{
    try {
        // Thrown inside the try block so that the handler below reports it with the same opening
        // words as an error from the install or the table lookup.
        if (!m_rime->hasPlatform())
            throw Failure(QStringLiteral("没有找到 Rime"));
        const rime::RimeInstall install = m_rime->install();
        // False for a missing path as well as for one that is not a folder.
        if (!QFileInfo(install.userFolder).isDir())
            throw Failure(
                QStringLiteral("找不到 Rime 用户文件夹 %1").arg(paths::shown(install.userFolder)));
        // One entry per file, naming every schema that loads it.
        std::map<QString, QStringList> schemasOfFile;
        // Keeps the files in the order in which they first appear, which the map, sorted by path,
        // would lose. Tables A, B, A from three schemas give the files A, B, with two schema names
        // under A.
        QStringList files;
        for (const rime::PhraseTable& table : rime::deployedPhraseTables(install)) {
            // Must be asked before the append below, whose operator[] creates the entry and would
            // make each file look known.
            if (!schemasOfFile.count(table.path))
                files.append(table.path);
            schemasOfFile[table.path].append(
                QStringLiteral("%1（%2）").arg(table.schemaName, table.schemaId));
        }
        if (files.isEmpty()) {
            m_feedback->notice(QStringLiteral("已部署的方案没有加载任何短语表"));
            return;
        }
        QStringList items;
        // Built in the order of `files`, so that the index chosen in the dialog can be used for
        // both lists.
        for (const QString& path : files)
            items.append(QStringLiteral("%1 — %2").arg(QFileInfo(path).fileName(),
                                                       schemasOfFile[path].join(u'、')));
        const int chosen = m_feedback->dialogs().chooseItem(
            m_feedback->dialogParent(), QStringLiteral("打开 Rime 短语表"),
            QStringLiteral("已部署的方案加载的短语表："), items);
        // An index outside the list, such as a negative one, means that there is no file to open;
        // at() below needs a valid one.
        if (chosen < 0 || chosen >= files.size())
            return;
        Q_EMIT openRequested(files.at(chosen));
    } catch (const std::exception& failure) {
        m_feedback->failure(
            QStringLiteral("打开 Rime 短语表时出错：%1").arg(describeFailure(failure)), false);
    }
}

void RimeCommands::enableCurrentFileInSchema()
{
    const std::optional<QString>& file = m_document->path();
    // All three are needed: Rime itself, a file with a path, and a schema to enable. The method
    // returns silently if one is missing, and the later uses of *file rely on this test.
    if (!m_rime->hasPlatform() || !file || m_rime->schemaToEnable().isEmpty())
        return;
    try {
        const rime::RimeInstall install = m_rime->install();
        // Supplies what the question shows: the file to be written, whether it replaces an
        // existing one, and the merged text. The write below is not handed this plan; it gets the
        // same install, schema and file again.
        const rime::EnablePlan plan = rime::planEnable(install, m_rime->schemaToEnable(), *file);
        const QString question =
            plan.replacesFile
                ? QStringLiteral(
                      "要让当前方案加载 %1，将改写 %2（改写前先备份原文件），然后重新部署。")
                : QStringLiteral("要让当前方案加载 %1，将新建 %2，然后重新部署。");
        // Declining returns before enablePhraseFile() and before the deployment at the end.
        if (!m_feedback->dialogs().confirmChange(
                m_feedback->dialogParent(), QStringLiteral("启用短语表"),
                question.arg(QFileInfo(*file).fileName(), paths::shown(plan.customFile)),
                QString::fromUtf8(plan.merged.text)))
            return;
        // The schema's old configuration goes where the phrase files' copies go, and is
        // kept whatever backup_count says: its comments may be lost by the rewrite.
        const rime::EnableResult result = rime::enablePhraseFile(
            install, m_rime->schemaToEnable(), *file, [this](const QString& path) {
                // Returns the path of the copy, or an empty string when the backup step gives
                // none.
                return m_document->backups()
                    .store(BackupStore::kDefaultKeepCount)
                    .backupBeforeWrite(path)
                    .value_or(QString());
            });
        logging::info(QStringLiteral("启用短语表：%1，写入 %2")
                          .arg(paths::shown(*file), paths::shown(result.customFile)));
        // Stands after the write and ahead of deploy(), so a failed write does not reach it.
        m_rime->holdCheckUntilDeployed();
        if (result.commentsLost)
            m_feedback->message(
                MessageKind::Warning,
                QStringLiteral("%1 中的注释没有保留，原文件已备份为 %2")
                    .arg(paths::shown(result.customFile), paths::shown(result.backupFile)));
    } catch (const std::exception& failure) {
        m_feedback->failure(QStringLiteral("启用短语表时出错：%1").arg(describeFailure(failure)),
                            false);
        // Without this return a failed change would still go on to the deployment.
        return;
    }
    // Outside the try block, so a problem in deploying is not reported as a failure to enable the
    // table.
    deploy();
}

} // namespace tovalune
