// The window's connections: the commands made and given what they act on, the views and
// notices that follow the phrase document and the settings, and the menus' actions.

#include "app/check/phrase_checker.h"
#include "app/dialogs/command_feedback.h"
#include "app/editor/code_preview_line.h"
#include "app/editor/edit_commands.h"
#include "app/editor/editor_pane.h"
#include "app/list/count_label.h"
#include "app/list/numbered_list.h"
#include "app/list/organize_command.h"
#include "app/merge/merge_commands.h"
#include "app/settings/app_settings.h"
#include "app/status/cleanup_notices.h"
#include "app/status/rime_commands.h"
#include "app/status/rime_status.h"
#include "app/status/status_notices.h"
#include "app/sync/sync_commands.h"
#include "app/window/file_commands.h"
#include "app/window/main_menus.h"
#include "app/window/win_gui.h"
#include "base/app_logging.h"
#include "base/app_paths.h"
#include "base/unicode_text.h"
#include "editor/format_text.h"
#include "phrases/merge_review.h"
#include "phrases/phrase_check.h"
#include "wubi/coding_rules.h"
#include "wubi/standard_code.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QTableView>
#include <QUndoStack>

namespace tovalune {

// Creates the command objects and connects them, the document, the settings and the menus to the
// window. The document's signals drive the list, the count, the title and the notices, while a
// schema check passes through the code preview into the phrase checker's options. The order of
// calls matters: init_commands makes m_rime, m_checker and m_edit, which init_document_views and
// init_menu_actions use, and init_menus must make m_menus before init_menu_actions reads it. The
// document, list, editor, preview, feedback and notices have to exist before all of this.
void WinGUI::init_commands()
{
    // Connected before the commands below receive m_feedback, so even a message given while they
    // are being built reaches the window.
    connect(m_feedback, &CommandFeedback::noticed, this,
            [this](const QString& text) { show_notice(text); });
    connect(m_feedback, &CommandFeedback::marked, this,
            [this](bool success) { show_status(success); });

    // The status bar shows its states in this order: clean-up, Rime, the file changed on
    // disk, unusable settings.
    m_cleanupNotices = new CleanupNotices(m_document, m_settings, m_notices, this);
    m_rime = new RimeStatus(m_environment.rime.platform, m_environment.rime.deployTimeLimit,
                            m_notices, this);
    m_rime->follow(m_document, m_settings);
    m_files = new FileCommands(m_document, m_settings, m_feedback, m_notices, this);
    m_edit =
        new EditCommands(m_document, m_editor, m_preview, &wubi_dict, m_settings, m_feedback, this);
    m_organize = new OrganizeCommand(m_document, m_numberedList, m_countLabel, m_feedback, this);
    m_merge = new MergeCommands(m_document, m_feedback, this);
    // The bases of merges are private like the backups, in a folder beside theirs.
    const QString privateFolder = m_environment.backupFolder.isEmpty()
                                      ? QString()
                                      : QFileInfo(m_environment.backupFolder).absolutePath();
    // With backups in /data/backups, the private folder is /data and the bases go to
    // /data/sync_bases. An empty folder is passed on as empty, because QDir would turn it into a
    // path relative to the working directory.
    m_sync = new SyncCommands(m_document, m_settings, m_feedback, m_notices,
                              privateFolder.isEmpty()
                                  ? QString()
                                  : QDir(privateFolder).filePath(QStringLiteral("sync_bases")),
                              m_environment.backupFolder, this);
    m_rimeCommands = new RimeCommands(m_rime, m_document, m_feedback, this);
    m_checker = new PhraseChecker(m_document, m_settings, m_feedback, this);
    // Gives the checker usable options from the start; each schema check replaces them later. The
    // options are read from m_preview and the Wubi dictionary, not from the checker.
    m_checker->setOptions(phrase_check_options());

    connect(m_edit, &EditCommands::rowSelected, this, &WinGUI::select_row);
    connect(m_edit, &EditCommands::rowsAdded, m_numberedList, &NumberedList::selectPositions);
    connect(m_merge, &MergeCommands::rowsAdded, m_numberedList, &NumberedList::selectPositions);
    connect(m_sync, &SyncCommands::rowsBrought, m_numberedList, &NumberedList::selectPositions);
    connect(m_edit, &EditCommands::outcome, m_countLabel, &CountLabel::showOutcome);
    connect(m_rimeCommands, &RimeCommands::openRequested, m_files, &FileCommands::importFile);
    connect(m_cleanupNotices, &CleanupNotices::checkRequested, this, &WinGUI::check_phrase_table);
    connect(m_cleanupNotices, &CleanupNotices::unrecognizedRequested, this,
            &WinGUI::show_unrecognized_lines);
    connect(m_cleanupNotices, &CleanupNotices::restoreRequested, this, &WinGUI::restore_backup);
    // The signal carries only the row, so the lambda supplies select_row's second argument, the
    // same one used for rows picked in the checker and after an undo.
    connect(m_cleanupNotices, &CleanupNotices::rowPicked, this,
            [this](qsizetype row) { select_row(row, true); });
    connect(m_checker, &PhraseChecker::rowPicked, this,
            [this](qsizetype row) { select_row(row, true); });
}

void WinGUI::init_document_views()
{
    PhraseDocument* document = m_document;
    // A reset refreshes the whole list, while the three row signals below go straight to the list
    // with just the lines concerned.
    connect(document, &PhraseDocument::reset, this, &WinGUI::update_listbox);
    connect(document, &PhraseDocument::rowChanged, m_numberedList, &NumberedList::lineChanged);
    connect(document, &PhraseDocument::rowsInserted, m_numberedList, &NumberedList::linesAppended);
    connect(document, &PhraseDocument::rowRemoved, m_numberedList, &NumberedList::lineRemoved);
    connect(document, &PhraseDocument::tableRead, this, &WinGUI::update_phrase_count);
    connect(document, &PhraseDocument::saved, this, &WinGUI::update_phrase_count);
    connect(document, &PhraseDocument::historyApplied, this, &WinGUI::update_phrase_count);
    connect(document, &PhraseDocument::tableRead, this, &WinGUI::show_file_in_title);
    connect(document, &PhraseDocument::saved, this,
            [this](const PhraseDocument::SaveReport& report) { show_file_in_title(report.path); });
    // Slots of one signal run in the order they were connected, so the count is already updated
    // when show_history_move selects the row and shows its notice.
    connect(document, &PhraseDocument::historyApplied, this, &WinGUI::show_history_move);
    connect(document, &PhraseDocument::writingChanged, m_notices, &StatusNotices::setSaving);
    // Every backup failure is posted under the same key, apart from the other notices.
    connect(document, &PhraseDocument::backupFailed, this, [this](const QString& notice) {
        m_notices->setUntilRead(QStringLiteral("backup_failure"), notice);
    });
    connect(document, &PhraseDocument::failed, m_feedback,
            [this](const QString& message) { m_feedback->failure(message); });

    // The preview is updated first because it is also where the checker's options come from.
    connect(m_rime, &RimeStatus::schemaChecked, this,
            [this](const RimeStatus::CheckResult& result) {
                m_preview->setRimeReadsFile(!result.skipsFile);
                // When the check finds no schema, the preview keeps the code length and the
                // reverse lookup key it had.
                if (result.schema) {
                    set_schema_max_code_length(result.schema->maxCodeLength);
                    m_preview->setReverseLookupKey(result.schema->reverseLookupKey);
                }
                // Must follow the updates above: phrase_check_options reads the lookup key back
                // from the preview, so an earlier call would hand the checker the previous
                // schema's key.
                m_checker->setOptions(phrase_check_options());
            });
}

void WinGUI::init_settings_views()
{
    connect(m_settings, &AppSettings::changed, this, &WinGUI::on_setting_changed);
}

void WinGUI::on_setting_changed(const QString& key)
{
    // The signal arrives for other settings too; only this one needs the preview, the log and a
    // notice here.
    if (key != u"keep_all_entries")
        return;
    const bool keep = m_settings->keepAllEntries();
    // The preview shows what the save will keep.
    schedule_code_preview();
    logging::info(QStringLiteral("保留同码多词：%1")
                      .arg(keep ? QStringLiteral("开启") : QStringLiteral("关闭")));
    show_notice(keep ? QStringLiteral("保留同码多词：已开启，保存时保留 Rime 读到的每个条目")
                     : QStringLiteral("保留同码多词：已关闭，保存时每个编码只留一行"));
}

void WinGUI::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // ActivationChange is sent both when the window gains and when it loses the focus, and
    // isActiveWindow picks the gain. So the check for changes runs when the user comes back from
    // another program. The event can also arrive before init_commands has made m_sync, hence the
    // test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_sync)
        m_sync->checkForChanges();
}

void WinGUI::closeEvent(QCloseEvent* event)
{
    // The document finishes its writes before the base class handles the close, so a save still
    // under way is not cut off by the window going away.
    m_document->finishWrites();
    QMainWindow::closeEvent(event);
}

// Follows an undo or redo with a selection, a log record and a notice. The first changed row can
// lie just past the end: when undoing an append leaves 10 lines and firstRow is 10, the test 10 <
// 10 fails and the selection is left alone.
void WinGUI::show_history_move(const HistoryMove& move)
{
    // The first line that differs is selected: an entry put back by an undo of a deletion
    // is in sight at its place.
    if (move.firstRow < m_document->lines().size())
        select_row(move.firstRow, true);
    // The three texts are filled in by one arg call, so a percent sign followed by a digit in the
    // command's name is not taken for a placeholder. Undoing a change of 3 lines reads 已撤销：name（3
    // 条）.
    const QString said = QStringLiteral("%1：%2（%3 条）")
                             .arg(move.undone ? QStringLiteral("已撤销") : QStringLiteral("已重做"),
                                  move.name, QString::number(move.lines));
    // A table may have no path yet; the log names the file only if the move was saved and a path
    // is known.
    const std::optional<QString>& file = m_document->path();
    logging::info(move.saved && file
                      ? QStringLiteral("%1，已保存：%2").arg(said, paths::shown(*file))
                      : said);
    show_notice(said);
    // A move that was not saved still gets its notice above, but no success mark.
    if (move.saved)
        show_status(true);
}

CheckOptions WinGUI::phrase_check_options() const
{
    CheckOptions options;
    // The schema's limits as the preview knows them.
    options.maxCodeLength = m_preview->maxCodeLength();
    options.reverseLookupKey = m_preview->reverseLookupKey().toStdString();
    // One snapshot of the words serves both the size test and the lambda, so both see the same
    // dictionary. If it is empty, wubiFirstWord stays unset, and whoever uses the options must
    // test it before calling.
    if (std::shared_ptr<const WubiCodeWords> words = wubi_dict.words(); words->size() > 0) {
        // The worker holds the words it reads: the window's may be replaced meanwhile.
        options.wubiFirstWord = [words](std::string_view code) {
            return words->firstWordFor(code);
        };
    }
    return options;
}

ReviewRules WinGUI::merge_rules() const
{
    ReviewRules rules;
    rules.mode = m_document->cleanupMode();
    rules.defaultWeight = QString(kDefaultWeight).toInt();
    // Looks up the codes at the time of each call through this, so the rules must not be used
    // after the window is gone. When a character has no code, the result is empty and why names
    // that character.
    rules.codeFor = [this](QStringView text, QString& why) -> std::optional<QString> {
        const StandardCode standard = standardWordCode(text, wubi_dict.codes());
        if (!standard.code)
            why = QStringLiteral("「%1」不在五笔码表中").arg(text::fromCodePoint(standard.missing));
        return standard.code;
    };
    // Read once and copied into the lambda, so all lines of one merge are formatted alike even if
    // the mode changes meanwhile.
    const int mode = format_mode();
    rules.formatLines = [mode](QStringView text) { return format_text(text, mode); };
    // What the check says of a line in the table it says of an incoming entry.
    CheckOptions check = phrase_check_options();
    rules.reverseLookupKey = QString::fromStdString(check.reverseLookupKey);
    // The function is moved out of the local options, which are not used again. It stays empty
    // when the dictionary has no words, just as in the check.
    rules.wubiFirstWord = std::move(check.wubiFirstWord);
    return rules;
}

void WinGUI::init_menu_actions()
{
    // m_menus is dereferenced without a test, so init_menus has to run first.
    const MainMenus& menus = *m_menus;
    connect(menus.importFile, &QAction::triggered, this, &WinGUI::import_phrases);
    connect(menus.openRimeTable, &QAction::triggered, this, &WinGUI::open_rime_phrase_table);
    connect(menus.save, &QAction::triggered, this, &WinGUI::save_phrases);
    connect(menus.saveAs, &QAction::triggered, this, &WinGUI::save_as_phrases);
    connect(menus.restoreBackup, &QAction::triggered, this, &WinGUI::choose_backup);
    connect(menus.mergeImport, &QAction::triggered, this, &WinGUI::merge_import);
    connect(menus.exportFile, &QAction::triggered, this, &WinGUI::export_phrases);
    connect(menus.mergeFromOtherComputer, &QAction::triggered, this,
            &WinGUI::merge_from_other_computer);
    connect(menus.syncNow, &QAction::triggered, this, &WinGUI::sync_to_sync_folder);
    connect(menus.quit, &QAction::triggered, this, &QWidget::close);

    connect(menus.find, &QAction::triggered, m_numberedList, &NumberedList::focusFindBox);
    connect(menus.editRow, &QAction::triggered, this, &WinGUI::edit_phrase);
    connect(menus.copyRow, &QAction::triggered, this, &WinGUI::copy_phrase);
    connect(menus.deleteRow, &QAction::triggered, this, &WinGUI::delete_phrase);
    connect(menus.confirm, &QAction::triggered, this, &WinGUI::confirm_edit);
    connect(menus.checkTable, &QAction::triggered, this, &WinGUI::check_phrase_table);

    // With m_edit as the receiver, Qt drops these connections when m_edit is destroyed, so the
    // lambda cannot call it afterwards. The index is copied for the later call and must mean the
    // same rule in both arrays.
    for (std::size_t i = 0; i < menus.codingRules.size(); ++i)
        connect(menus.codingRules[i], &QAction::triggered, m_edit,
                [this, i] { m_edit->applyCodingRule(kCodingRules[i]); });
    connect(menus.addAllCodes, &QAction::triggered, this, &WinGUI::add_all_codes);

    connect(menus.deploy, &QAction::triggered, this, &WinGUI::deploy_rime);

    // The context menu has actions of its own, joined to the same slots as the main menu's, so a
    // change to one of these commands reaches both menus.
    connect(menus.contextEdit, &QAction::triggered, this, &WinGUI::edit_phrase);
    connect(menus.contextCopy, &QAction::triggered, this, &WinGUI::copy_phrase);
    connect(menus.contextDelete, &QAction::triggered, this, &WinGUI::delete_phrase);
}

void WinGUI::init_menus()
{
    // Takes the document's undo stack and the list's view, so both must exist by now. The actions
    // do nothing in the window until init_menu_actions connects them.
    m_menus =
        std::make_unique<MainMenus>(this, m_document->undoStack(), m_numberedList->phraseView());
    // The menus are given the settings directly, and init_menu_actions connects no entry for them.
    // A change of keep_all_entries reaches the window through on_setting_changed.
    m_menus->followSettings(m_settings);
}

} // namespace tovalune
