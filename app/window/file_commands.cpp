/*
 * Runs the file commands by handing them to the document and telling the user how each one ended.
 * Importing, Save As and restoring catch the document's exceptions here, while a plain save and a
 * reload are answered through the document's signals, which the constructor connects before a
 * command can run. The document also calls back into this object when it must ask about a file
 * changed on disk. A path is stored as the last file after a save or a restore.
 */
#include "app/window/file_commands.h"

#include "app/dialogs/command_feedback.h"
#include "app/document/phrase_document.h"
#include "app/settings/app_settings.h"
#include "app/status/status_notices.h"
#include "base/app_logging.h"
#include "base/app_paths.h"
#include "base/failure.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace tovalune {

namespace {

// The button, the notice and its removal are tied together by this key, so they must go on sharing
// it.
const QString kFileChangedState = QStringLiteral("file_changed");

const QStringList& phraseFileFilters()
{
    static const QStringList filters{QStringLiteral("文本文件 (*.txt)"),
                                     QStringLiteral("所有文件 (*.*)")};
    return filters;
}

QString shownPaths(const QStringList& paths)
{
    QStringList shown;
    for (const QString& path : paths)
        shown.append(paths::shown(path));
    return shown.join(QStringLiteral("、"));
}

} // namespace

FileCommands::FileCommands(PhraseDocument* document, AppSettings* settings,
                           CommandFeedback* feedback, StatusNotices* notices, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_settings(settings)
    , m_feedback(feedback)
{
    document->setQuestions(this);
    showChangesOnDisk(notices);
    connect(document, &PhraseDocument::saved, this,
            [this](const PhraseDocument::SaveReport& report) {
                // Rare, and said after the clean-up's report so that it is seen.
                if (!report.removedLeftovers.isEmpty())
                    m_feedback->notice(QStringLiteral("已删除上次保存中断时留下的副本：%1")
                                           .arg(shownPaths(report.removedLeftovers)));
                m_feedback->mark(true);
                rememberLastFile(report.path);
            });
    // The error is shown before the save dialog opens, so the user knows why another file is being
    // asked for.
    connect(document, &PhraseDocument::saveFailed, this, [this](const QString& reason) {
        showSaveFailure(reason);
        saveAs();
    });
    connect(document, &PhraseDocument::saveAsNeeded, this, &FileCommands::saveAs);
    connect(document, &PhraseDocument::restored, this, [this](const QString& backupPath) {
        m_feedback->notice(QStringLiteral("已恢复备份 %1").arg(QFileInfo(backupPath).fileName()));
    });
    // A reload needs only a notice. A restore is also marked as a success and its path stored, as
    // after a save. Other causes pass silently here; importFile, for one, gives its own message.
    connect(document, &PhraseDocument::tableRead, this,
            [this](const QString& path, PhraseDocument::ReadCause cause) {
                if (cause == PhraseDocument::ReadCause::Reloaded)
                    m_feedback->notice(QStringLiteral("已重新载入 %1").arg(paths::shown(path)));
                if (cause == PhraseDocument::ReadCause::Restored) {
                    m_feedback->mark(true);
                    rememberLastFile(path);
                }
            });
}

// Three saves of a.txt store the name at the first and skip the next two; a save to b.txt then
// stores again. m_lastFileStored begins empty, so the first save of a run stores even a name the
// settings already hold.
void FileCommands::rememberLastFile(const QString& path)
{
    // Once per file: each confirm saves, and rewriting config.json with the same name
    // would keep the window waiting for its sync every time.
    if (path == m_lastFileStored)
        return;
    m_settings->setLastFile(path);
    m_lastFileStored = path;
}

void FileCommands::showChangesOnDisk(StatusNotices* notices)
{
    notices->addStateAction(
        kFileChangedState,
        {QStringLiteral("重新载入"), QStringLiteral("reload_button"), [this] { reload(); }});
    connect(m_document, &PhraseDocument::changedOnDisk, notices, [notices](const QString& path) {
        notices->setState(kFileChangedState,
                          QStringLiteral("文件已被其他程序修改：%1。点“重新载入”读入新内容；"
                                         "保存前会先询问")
                              .arg(paths::shown(path)),
                          {QStringLiteral("reload_button")});
    });
    connect(m_document, &PhraseDocument::settled, notices,
            [notices] { notices->clearState(kFileChangedState); });
}

// The answer goes back to the document as given; Cancel is also marked as a command that did not
// succeed.
FileChangedAnswer FileCommands::askFileChanged(const QString& path)
{
    const FileChangedAnswer answer = m_feedback->dialogs().askFileChanged(
        m_feedback->dialogParent(),
        QStringLiteral("文件已被其他程序修改：%1").arg(paths::shown(path)));
    if (answer == FileChangedAnswer::Cancel)
        m_feedback->mark(false);
    return answer;
}

void FileCommands::importPhrases()
{
    const QString path = m_feedback->dialogs().getOpenFileName(m_feedback->dialogParent(),
                                                               QString(), phraseFileFilters());
    if (path.isEmpty())
        return;
    importFile(path);
}

void FileCommands::importFile(const QString& path)
{
    // open throws on failure, so the success message and the log line are reached only once it has
    // returned, and the count is the new table's.
    try {
        m_document->open(path);
        m_feedback->message(MessageKind::Information, QStringLiteral("短语导入成功！"));
        logging::info(QStringLiteral("导入文件：%1，共 %2 条短语")
                          .arg(paths::shown(path), QString::number(m_document->lines().size())));
    } catch (const std::exception& failure) {
        m_feedback->failure(QStringLiteral("导入文件时出错：%1").arg(describeFailure(failure)),
                            false);
    }
}

// Unlike importFile, this shows no message on success. A failure is caught here, so start-up goes
// on.
void FileCommands::openAtStartUp(const QString& path)
{
    try {
        m_document->open(path);
    } catch (const std::exception& failure) {
        m_feedback->message(MessageKind::Error,
                            QStringLiteral("自动导入文件时出错：%1").arg(describeFailure(failure)));
    }
}

void FileCommands::showSaveFailure(const QString& reason)
{
    m_feedback->message(MessageKind::Error, QStringLiteral("保存文件时出错：%1").arg(reason));
    m_feedback->mark(false);
}

// Returns no result: the outcome arrives through saved, saveFailed or saveAsNeeded, and the last
// two lead on to saveAs.
void FileCommands::save()
{
    m_document->save();
}

void FileCommands::saveAs()
{
    const QString path = m_feedback->dialogs().getSaveFileName(m_feedback->dialogParent(),
                                                               QString(), phraseFileFilters(),
                                                               QStringLiteral("txt"), QString());
    // A save still writing the current file ends (and is said) before another is chosen.
    m_document->finishWrites();
    // Whatever happens, the table this command cleans up is reported now or never.
    const auto forgetBaseline = qScopeGuard([this] { m_document->dropCleanupBaseline(); });
    // The guard above is already set, so a cancelled dialog drops the baseline too.
    if (path.isEmpty())
        return;
    const std::optional<QString>& current = m_document->path();
    // With a.txt open, picking b.txt skips checkUnchanged, while picking a.txt again ends the
    // command here if the check returns false, before saveAs writes anything.
    if (current && paths::isSameFile(path, *current) && !m_document->checkUnchanged())
        return;
    try {
        m_document->saveAs(path);
    } catch (const std::exception& failure) {
        showSaveFailure(describeFailure(failure));
    }
}

void FileCommands::chooseBackup()
{
    // The list holds the copy the write under way takes.
    m_document->finishWrites();
    try {
        const std::optional<QString>& current = m_document->path();
        if (!current) {
            m_feedback->notice(QStringLiteral("还没有打开短语文件，没有可恢复的备份"));
            return;
        }
        // A copy, so that the list, the dialog and the notice speak of one file even if the
        // document's path changes while the dialog is open.
        const QString file = *current;
        const PhraseBackups::Listed listed = m_document->backups().list(file, m_document->lines());
        if (listed.choices.isEmpty()) {
            m_feedback->notice(QStringLiteral("%1 还没有备份").arg(paths::shown(file)));
            return;
        }
        const std::optional<qsizetype> chosen =
            m_feedback->dialogs().chooseBackup(m_feedback->dialogParent(), file, listed.choices);
        // The answer is an index into choices but is used on paths, so it is checked against the
        // size of paths. With three paths, 0 to 2 are restored; 3, -1 or no answer does nothing.
        if (chosen && *chosen >= 0 && *chosen < listed.paths.size())
            restoreBackup(listed.paths[*chosen]);
    } catch (const std::exception& failure) {
        m_feedback->failure(QStringLiteral("恢复备份失败：%1").arg(describeFailure(failure)));
    }
}

// Catches its own exceptions, so chooseBackup's handler does not report the same failure again and
// a direct caller needs no handler. Success is told by the restored and tableRead handlers.
void FileCommands::restoreBackup(const QString& backupPath)
{
    try {
        m_document->restore(backupPath);
    } catch (const std::exception& failure) {
        m_feedback->failure(QStringLiteral("恢复备份失败：%1").arg(describeFailure(failure)));
    }
}

void FileCommands::reload()
{
    m_document->reload();
}

} // namespace tovalune
