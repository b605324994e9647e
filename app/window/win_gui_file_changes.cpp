// The window's side of the phrase document: its questions and reports, and changes made
// to the current phrase file by other programs, asked about before any write and offered
// for reloading in the status bar while the window is idle.

#include "app/check/table_checker.h"
#include "app/status/status_notices.h"
#include "app/window/win_gui.h"
#include "base/app_logging.h"
#include "base/failure.h"

namespace tovalune {

namespace {

const QString kFileChangedState = QStringLiteral("file_changed");

} // namespace

void WinGUI::init_document()
{
    PhraseDocument::Hooks hooks;
    hooks.askFileChanged = [this](const QString& path) {
        const FileChangedAnswer answer = m_dialogs->askFileChanged(
            dialog_parent(), QStringLiteral("文件已被其他程序修改：%1").arg(path));
        if (answer == FileChangedAnswer::Cancel)
            show_status(false);
        return answer;
    };
    hooks.reload = [this] { reload_from_disk(); };
    hooks.save = [this] { save_phrases(); };
    m_document->setHooks(std::move(hooks));
    connect(m_document, &PhraseDocument::changedOnDisk, this, &WinGUI::on_file_changed_on_disk);
    connect(m_document, &PhraseDocument::settled, this,
            [this] { m_notices->clearState(kFileChangedState); });
    connect(m_document, &PhraseDocument::historyApplied, this, &WinGUI::show_history_move);
    connect(m_document, &PhraseDocument::backupFailed, this, [this](const QString& notice) {
        m_notices->setUntilRead(QStringLiteral("backup_failure"), notice);
    });
    connect(m_document, &PhraseDocument::failed, this, &WinGUI::report_command_failure);
    m_notices->addStateAction(kFileChangedState,
                              {QStringLiteral("重新载入"), QStringLiteral("reload_button"),
                               [this] { reload_from_disk(); }});
}

void WinGUI::show_history_move(const HistoryMove& move)
{
    update_listbox();
    update_phrase_count();
    // The first line that differs is selected: an entry put back by an undo of a deletion
    // is in sight at its place.
    if (move.firstRow < phrases.size())
        select_row(move.firstRow, true);
    const QString said = QStringLiteral("%1：%2（%3 条）")
                             .arg(move.undone ? QStringLiteral("已撤销") : QStringLiteral("已重做"),
                                  move.name, QString::number(move.lines));
    logging::info(move.saved && current_file
                      ? QStringLiteral("%1，已保存：%2").arg(said, *current_file)
                      : said);
    show_notice(said);
    if (!move.saved)
        return;
    show_status(true);
    rime_after_save();
}

void WinGUI::on_file_changed_on_disk(const QString& path)
{
    m_notices->setState(kFileChangedState,
                        QStringLiteral("文件已被其他程序修改：%1。点“重新载入”读入新内容；"
                                       "保存前会先询问")
                            .arg(path),
                        {QStringLiteral("reload_button")});
    m_checker->fileChangedOnDisk();
}

bool WinGUI::check_file_unchanged()
{
    return m_document->checkUnchanged();
}

void WinGUI::reload_from_disk()
{
    if (!current_file)
        return;
    const QString path = *current_file;
    try {
        open_phrase_file(path);
        logging::info(QStringLiteral("重新载入文件：%1，共 %2 条短语")
                          .arg(path, QString::number(phrases.size())));
        show_notice(QStringLiteral("已重新载入 %1").arg(path));
    } catch (const std::exception& failure) {
        const QString message = QStringLiteral("导入文件时出错：%1").arg(describeFailure(failure));
        report_command_failure(message);
    }
}

} // namespace tovalune
