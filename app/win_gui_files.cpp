// Import, Save and Save As: the main window's commands that move the phrase table
// between a file and `phrases`.

#include "app/rime_status.h"
#include "app/status_notices.h"
#include "app/win_gui.h"
#include "base/app_logging.h"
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

const QStringList& phraseFileFilters()
{
    static const QStringList filters{QStringLiteral("文本文件 (*.txt)"),
                                     QStringLiteral("所有文件 (*.*)")};
    return filters;
}

} // namespace

void WinGUI::open_phrase_file(const QString& path)
{
    // Taken before reading: a change between the two then shows at the next check.
    FileFingerprint fingerprint = FileFingerprint::stat(path);
    QByteArray bytes = readWholeFile(path);
    fingerprint.setContent(bytes);
    PhraseLines lines = parsePhraseFile(std::move(bytes));
    // The history belonged to the table just replaced.
    clear_history();
    show_table_read(path, std::move(lines), fingerprint);
}

void WinGUI::show_table_read(const QString& path, PhraseLines lines,
                             const FileFingerprint& fingerprint)
{
    header_lines = fixedHeaderLines();
    phrases = std::move(lines);
    // The entry being edited belonged to the table just replaced.
    current_edit_index.reset();
    update_listbox();
    current_file = path;
    show_file_in_title(path);
    update_phrase_count();
    m_cleanupBaseline.reset();
    remember_disk_state(path, fingerprint);
    warn_about_cleanup_losses(path);
    m_rime->forgetInstall();
    check_rime_schema();
    phrase_check_after_read();
}

void WinGUI::remove_empty_lines()
{
    follow_rebuild(removeEmptyLines(phrases));
}

void WinGUI::remove_duplicates()
{
    follow_rebuild(removeDuplicates(phrases));
}

void WinGUI::remove_repeated_entries()
{
    follow_rebuild(removeRepeatedEntries(phrases));
}

void WinGUI::follow_rebuild(const std::vector<qsizetype>& keptPositions)
{
    if (!current_edit_index)
        return;
    const qsizetype moved = positionAfterRebuild(*current_edit_index, keptPositions);
    if (moved < 0)
        current_edit_index.reset();
    else
        current_edit_index = moved;
}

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

void WinGUI::save_to(const QString& path)
{
    if (!m_cleanupBaseline)
        m_cleanupBaseline = CleanupBaseline{phrases, QStringLiteral("保存时")};
    remove_empty_lines();
    if (cleanup_mode() == CleanupMode::KeepAllEntries)
        remove_repeated_entries();
    else
        remove_duplicates();
    QString backupFailure;
    const std::optional<QString> backup = back_up_before_write(path, backupFailure);
    const QByteArray bytes = renderPhraseFile(header_lines, phrases);
    const AtomicWriteReport report = writeFileAtomically(path, bytes);
    FileFingerprint written = FileFingerprint::stat(path);
    written.setContent(bytes);
    remember_disk_state(path, written);
    report_removed_entries(backup);
    // Rare, and said last so that it is seen; the report before it stays in the history.
    if (!report.removedLeftovers.isEmpty())
        show_notice(QStringLiteral("已删除上次保存中断时留下的副本：%1")
                        .arg(report.removedLeftovers.join(QStringLiteral("、"))));
    if (!backupFailure.isEmpty())
        m_notices->setUntilRead(QStringLiteral("backup_failure"), backupFailure);
}

void WinGUI::save_phrases()
{
    if (!current_file) {
        save_as_phrases();
        return;
    }
    if (!check_file_unchanged()) {
        m_cleanupBaseline.reset();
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
        // The clean-up has already changed `phrases`: show the rows as they now are, so
        // that no row stands for another line while the user decides where to save.
        update_listbox();
        show_message(MessageKind::Error,
                     QStringLiteral("保存文件时出错：%1").arg(describeFailure(failure)));
        show_status(false);
        save_as_phrases();
    }
}

void WinGUI::save_as_phrases()
{
    const QString path =
        m_dialogs->getSaveFileName(dialog_parent(), phraseFileFilters(), QStringLiteral("txt"));
    // Whatever happens, the table this command cleans up is reported now or never.
    const auto forgetBaseline = qScopeGuard([this] { m_cleanupBaseline.reset(); });
    if (path.isEmpty())
        return;
    if (current_file &&
        QFileInfo(path).absoluteFilePath() == QFileInfo(*current_file).absoluteFilePath() &&
        !check_file_unchanged())
        return;
    try {
        save_to(path);
        current_file = path;
        show_file_in_title(path);
        update_listbox();
        update_phrase_count();
        show_status(true);
        save_last_file_path();
        rime_after_save();
    } catch (const std::exception& failure) {
        update_listbox();
        show_message(MessageKind::Error,
                     QStringLiteral("保存文件时出错：%1").arg(describeFailure(failure)));
        show_status(false);
    }
}

} // namespace tovalune
