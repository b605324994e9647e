// Import, Save and Save As: the main window's commands that move the phrase table
// between a file and `phrases`.

#include "app/win_gui.h"
#include "base/app_logging.h"
#include "base/failure.h"
#include "phrases/phrase_file.h"
#include "phrases/table_cleanup.h"

#include <QLabel>

namespace tovalune {

namespace {

const QStringList& phraseFileFilters()
{
    static const QStringList filters{QStringLiteral("Text files (*.txt)"),
                                     QStringLiteral("All files (*.*)")};
    return filters;
}

} // namespace

void WinGUI::open_phrase_file(const QString& path)
{
    PhraseLines lines = readPhraseFile(path);
    header_lines = fixedHeaderLines();
    phrases = std::move(lines);
    // The entry being edited, and the history, belonged to the table just replaced.
    current_edit_index.reset();
    clear_history();
    update_listbox();
    current_file = path;
    setWindowTitle(QStringLiteral("Tovalune - %1").arg(path));
    update_phrase_count();
}

void WinGUI::remove_empty_lines()
{
    follow_rebuild(removeEmptyLines(phrases));
}

void WinGUI::remove_duplicates()
{
    follow_rebuild(removeDuplicates(phrases));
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
        QStringLiteral("共 %1 条短语，不重复内容 %2 条").arg(counts.total).arg(counts.distinct));
}

void WinGUI::import_phrases()
{
    const QString path = m_dialogs->getOpenFileName(dialog_parent(), phraseFileFilters());
    if (path.isEmpty())
        return;
    try {
        open_phrase_file(path);
        show_message(MessageKind::Information, QStringLiteral("短语导入成功！"));
        logging::info(QStringLiteral("导入文件：%1，共 %2 条短语").arg(path).arg(phrases.size()));
    } catch (const std::exception& failure) {
        const QString message = QStringLiteral("导入文件时出错：%1").arg(describeFailure(failure));
        logging::error(message);
        show_message(MessageKind::Error, message);
    }
}

void WinGUI::save_to(const QString& path)
{
    remove_empty_lines();
    remove_duplicates();
    writePhraseFile(path, header_lines, phrases);
}

void WinGUI::save_phrases()
{
    if (!current_file) {
        save_as_phrases();
        return;
    }
    try {
        save_to(*current_file);
        update_listbox();
        update_phrase_count();
        show_status(true);
        save_last_file_path();
        logging::info(
            QStringLiteral("保存文件：%1，共 %2 条短语").arg(*current_file).arg(phrases.size()));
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
    if (path.isEmpty())
        return;
    try {
        save_to(path);
        current_file = path;
        setWindowTitle(QStringLiteral("Tovalune - %1").arg(path));
        update_listbox();
        update_phrase_count();
        show_status(true);
        save_last_file_path();
    } catch (const std::exception& failure) {
        update_listbox();
        show_message(MessageKind::Error,
                     QStringLiteral("保存文件时出错：%1").arg(describeFailure(failure)));
        show_status(false);
    }
}

} // namespace tovalune
