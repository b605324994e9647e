// Import, Save and Save As: the main window's commands that move the phrase table
// between a file and `phrases`.

#include "app/check/table_checker.h"
#include "app/status/cleanup_notices.h"
#include "app/status/rime_status.h"
#include "app/status/status_notices.h"
#include "app/window/win_gui.h"
#include "base/app_logging.h"
#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "base/failure.h"
#include "base/file_fingerprint.h"
#include "phrases/phrase_file.h"
#include "phrases/table_cleanup.h"

#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>

namespace tovalune {

namespace {

// Moves the phrase table between files and memory. Reading goes through open_phrase_file, which
// loads the document and then refreshes everything that depends on it. Writing goes through
// save_to, shared by Save and Save As, which afterwards refresh the list, the count and the status
// themselves. Save turns into Save As when there is no current file or when writing fails, and
// both check for outside changes before they overwrite the current file.
const QStringList& phraseFileFilters()
{
    // Built on the first call and kept for the life of the program, which is what makes returning
    // a reference valid.
    static const QStringList filters{QStringLiteral("文本文件 (*.txt)"),
                                     QStringLiteral("所有文件 (*.*)")};
    return filters;
}

} // namespace

void WinGUI::open_phrase_file(const QString& path)
{
    // An exception from here passes to the caller, as import_file expects, and the display is then
    // not refreshed.
    m_document->open(path);
    show_table_read();
}

// current_file is dereferenced without a test, so call this only once a file has been opened.
void WinGUI::show_table_read()
{
    update_listbox();
    show_file_in_title(*current_file);
    update_phrase_count();
    m_cleanupNotices->warnAboutLosses(*current_file);
    m_cleanupNotices->reportReading(m_document->readingReport());
    m_rime->forgetInstall();
    check_rime_schema();
    m_checker->afterRead();
}

// The table changes now, but the file keeps its empty lines until the next save.
void WinGUI::remove_empty_lines()
{
    m_document->change(
        QStringLiteral("去掉空行"),
        [](PhraseDocument::Edit& edit) { edit.rebuild(removeEmptyLines); },
        PhraseDocument::SaveWhen::Later);
}

void WinGUI::remove_duplicates()
{
    m_document->change(
        QStringLiteral("去掉同码行"),
        [](PhraseDocument::Edit& edit) { edit.rebuild(removeDuplicates); },
        PhraseDocument::SaveWhen::Later);
}

// Adding and editing write their own result into the same label; this puts the plain counts back.
void WinGUI::update_phrase_count()
{
    const PhraseCounts counts = countPhrases(phrases);
    m_countLabel->setText(
        QStringLiteral("共 %1 条短语，不重复内容 %2 条")
            .arg(QString::number(counts.total), QString::number(counts.distinct)));
}

void WinGUI::import_phrases()
{
    const QString path = m_dialogs->getOpenFileName(dialog_parent(), phraseFileFilters());
    // An empty path means the dialog was cancelled; the table stays as it is.
    if (path.isEmpty())
        return;
    import_file(path);
}

void WinGUI::import_file(const QString& path)
{
    try {
        open_phrase_file(path);
        show_message(MessageKind::Information, QStringLiteral("短语导入成功！"));
        logging::info(QStringLiteral("导入文件：%1，共 %2 条短语")
                          .arg(path, QString::number(phrases.size())));
    } catch (const std::exception& failure) {
        report_failure(QStringLiteral("导入文件时出错：%1").arg(describeFailure(failure)));
    }
}

// Saving may clean up the table, so callers must refresh the list afterwards. A failed save
// throws, and nothing below is then reported.
void WinGUI::save_to(const QString& path)
{
    PhraseDocument::SaveReport report = m_document->save(path, cleanup_mode());
    show_file_in_title(path);
    // The clean-up report is moved away here, so only the other fields of report may be read after
    // this line.
    m_cleanupNotices->reportRemoved(std::move(report.cleanup), report.backup);
    // Rare, and said last so that it is seen; the report before it stays in the history.
    if (!report.removedLeftovers.isEmpty())
        show_notice(QStringLiteral("已删除上次保存中断时留下的副本：%1")
                        .arg(report.removedLeftovers.join(QStringLiteral("、"))));
    // Reached only after save has returned: a failed backup is told in a notice but does not count
    // as a failed save.
    if (!report.backupFailure.isEmpty())
        m_notices->setUntilRead(QStringLiteral("backup_failure"), report.backupFailure);
}

void WinGUI::show_save_failure(const std::exception& failure)
{
    // The clean-up has already changed the table: show the rows as they now are, so
    // that no row stands for another line while the user decides where to save.
    update_listbox();
    show_message(MessageKind::Error,
                 QStringLiteral("保存文件时出错：%1").arg(describeFailure(failure)));
    show_status(false);
}

void WinGUI::save_phrases()
{
    if (!current_file) {
        save_as_phrases();
        return;
    }
    // The save is given up, and the baseline is dropped with it so that it does not carry over to
    // a later one.
    if (!check_file_unchanged()) {
        m_document->dropCleanupBaseline();
        return;
    }
    try {
        save_to(*current_file);
        update_listbox();
        update_phrase_count();
        show_status(true);
        save_last_file_path();
        logging::info(QStringLiteral("保存文件：%1，共 %2 条短语")
                          .arg(*current_file, QString::number(phrases.size())));
        rime_after_save();
    } catch (const std::exception& failure) {
        show_save_failure(failure);
        // Offers another place for the table. Save As does not come back here when it fails, so
        // the two cannot loop.
        save_as_phrases();
    }
}

void WinGUI::save_as_phrases()
{
    const QString path =
        m_dialogs->getSaveFileName(dialog_parent(), phraseFileFilters(), QStringLiteral("txt"));
    // Whatever happens, the table this command cleans up is reported now or never.
    const auto forgetBaseline = qScopeGuard([this] { m_document->dropCleanupBaseline(); });
    if (path.isEmpty())
        return;
    // Only writing over the current file needs the question; for another path it is not asked. The
    // first test also guards the dereference.
    if (current_file && paths::isSameFile(path, *current_file) && !check_file_unchanged())
        return;
    try {
        save_to(path);
        update_listbox();
        update_phrase_count();
        show_status(true);
        save_last_file_path();
        rime_after_save();
    } catch (const std::exception& failure) {
        show_save_failure(failure);
    }
}

} // namespace tovalune
