#pragma once

// The main window. It builds the parts and connects them, and nothing more: the phrase
// document (PhraseDocument: the table, its file, backups and undo history), which saves
// itself and announces every change; the views that follow it (the numbered list, the
// count label, the editor's mark, the status bar's notices, Rime's status, the check
// panel); and the commands, each beside what it changes (FileCommands, EditCommands,
// OrganizeCommand, MergeCommands, RimeCommands, PhraseChecker). config.json's values are
// in its AppSettings. The operations named after the window stay here as one-line
// delegations to the part that does them.

#include "app/dialogs/user_dialogs.h"
#include "app/document/phrase_document.h"
#include "rime/deploy_runner.h"
#include "rime/rime_platform.h"
#include "wubi/wubi_dictionary.h"

#include <QDir>
#include <QMainWindow>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QLabel;

namespace tovalune {

class AppSettings;
class CleanupNotices;
class CodePreviewLine;
class CommandFeedback;
class CountLabel;
class EditCommands;
class EditorPane;
class FileCommands;
struct MainMenus;
class MergeCommands;
class SyncCommands;
class NumberedList;
class OrganizeCommand;
class RimeCommands;
class RimeStatus;
class StatusNotices;
class PhraseChecker;
struct CheckOptions;
struct HistoryMove;
struct ReviewRules;

// How the window reaches Rime. Without a platform the window knows no Rime at all: no
// user folder, no front end.
struct RimeEnvironment {
    std::shared_ptr<const rime::RimePlatform> platform;
    std::chrono::milliseconds deployTimeLimit = rime::DeployRunner::kDefaultTimeLimit;
};

// Where the window finds its files. `standard()` gives the installed program's places;
// tests point them into a temporary folder.
struct WinGUIEnvironment {
    QString configFile;
    QString wubiTableFile;
    QString iconFile;
    QString defaultPhraseFile;
    // Where the day's log file goes.
    QString logFolder;
    RimeEnvironment rime = {};
    // Where copies of the phrase file are kept before it is replaced; empty: no copies.
    QString backupFolder = {};
    // Whether the settings are kept away from the program, where the user would not look
    // for them: the window says at start-up where they and the log are.
    bool sayWhereFilesAre = false;
    // Whether saves write the file on a thread of their own (the window does not wait for
    // the disk); off, each save is on disk when its command returns.
    bool writeInBackground = false;

    static WinGUIEnvironment standard();
};

class WinGUI : public QMainWindow {
    Q_OBJECT
public:
    // Runs the whole start-up: logging, settings, the window's place, the widgets, the
    // menus, Rime, the Wubi table, the start-up file; the window is shown at the end.
    WinGUI(std::unique_ptr<UserDialogs> dialogs, WinGUIEnvironment environment,
           QWidget* parent = nullptr);
    ~WinGUI() override;

    // Read-only views of the state, for the tests and the benchmarks.
    const PhraseLines& phrase_lines() const { return m_document->lines(); }
    const std::optional<QString>& current_file_path() const { return m_document->path(); }
    std::optional<qsizetype> edit_index() const { return m_document->editIndex(); }
    PhraseDocument* document() const { return m_document; }
    int format_mode() const;
    const WubiTable& wubi_table() const { return wubi_dict.codes(); }
    const QString& config_file_path() const;

    // A notice that must not interrupt work: shown in the status bar until the next one
    // (or for `timeoutMs`, when given), and kept in its history.
    void show_notice(const QString& text, int timeoutMs = 0);
    // The status bar's notices, states and history.
    StatusNotices* notices() const { return m_notices; }

    // Commands behind the buttons, the menu and the bound events, each handed to the part
    // that owns it.
    void import_phrases();
    void save_phrases();
    void save_as_phrases();
    void sort_by_content();
    std::optional<QString> auto_recognize_2chars();
    std::optional<QString> auto_recognize_3chars();
    std::optional<QString> auto_recognize_4chars_first();
    std::optional<QString> auto_recognize_4chars();
    std::optional<QString> auto_recognize_123chars();
    void add_all_codes();
    void change_format_mode();
    void on_double_click();
    void show_context_menu(const QPoint& viewportPosition);
    void edit_phrase();
    void copy_phrase();
    void delete_phrase();
    void check_auto_fill_weight();
    void confirm_edit();
    void clear_editor();
    // Rime: open a phrase table a deployed schema loads, redeploy, and make the selected
    // schema load the current file.
    void open_rime_phrase_table();
    void deploy_rime();
    void enable_current_file_in_schema();
    // 恢复备份…: lists the current file's backups and restores the one the user picks.
    void choose_backup();
    // Writes the backup at `backupPath` over the current file byte for byte, after a backup
    // of what it replaces, and reads it as Import does. Undone like any change. A pending
    // edit is dropped.
    void restore_backup(const QString& backupPath);
    // 保留同码多词: whether the save clean-up keeps every entry Rime reads.
    void set_keep_all_entries(bool keep);
    // Reads the current file again after another program changed it; the editor's boxes
    // stay, a pending edit is dropped as by Import.
    void reload_from_disk();
    // 合并导入…: reviews a file's phrases and adds the ticked ones; 导出为…: writes the
    // table in the "code,order=text" format.
    void merge_import();
    void export_phrases();
    // 从其他电脑合并…: merges another computer's copy from Rime's sync folder three ways;
    // 同步到同步文件夹: writes the table's file to this computer's folder there.
    void merge_from_other_computer();
    void sync_to_sync_folder();
    // 编辑 → 检查短语表…: lists what Rime will not read, or reads otherwise, line by line,
    // with the safe fixes. 查看 after a save that dropped lines it could not read lists
    // those lines as the backup holds them.
    void check_phrase_table();
    void show_unrecognized_lines();

    // The list view, run by the document's reset; the status mark.
    void update_listbox();
    void show_status(bool success = true, int duration = 2000);

    // The longest code of the selected Rime schema (`speller/max_code_length`), when it
    // is known: the code preview warns about longer codes.
    void set_schema_max_code_length(std::optional<int> length);

private:
    // Start-up, settings and logging. setup_logging returns the log file's path, empty
    // when the log goes to the console alone.
    QString setup_logging();
    // "设置保存在：…", with the log's folder when there is a log file: in the log and the
    // status bar.
    void say_where_files_are(const QString& logFile);
    QString get_last_file_path();
    void load_format_mode();
    // Each key of config.json whose value cannot be used, once at start-up: on standard
    // output and in the status bar, with the value used instead.
    void report_unusable_settings();
    void place_window();
    void set_window_icon();
    void auto_load(const QString& path);
    WubiDictionary load_wubi_dict();
    // The preview's and the check's words of each code, read once the window is shown.
    void load_code_words();

    // Layout: the widgets with the status bar, the menus.
    void init_components();
    void init_menus();
    void init_left_frame(QWidget* leftFrame);
    void init_right_frame(QWidget* rightFrame);

    // Wiring: the commands, and the views and notices that follow the document and the
    // settings.
    void init_commands();
    void init_document_views();
    void init_settings_views();
    void init_menu_actions();

    // What the views show after the document's announcements.
    void update_phrase_count();
    void show_history_move(const HistoryMove& move);
    void on_setting_changed(const QString& key);
    // Names the phrase file in the window's title: "Tovalune - {path}".
    void show_file_in_title(const QString& path);

    // What the commands learn from the window's parts.
    std::optional<qsizetype> selected_row() const;
    void select_row(qsizetype row, bool alsoGutter);
    CheckOptions phrase_check_options() const;
    ReviewRules merge_rules() const;
    void schedule_code_preview();

    void show_message(MessageKind kind, const QString& text);

protected:
    // Coming back to the window looks for other computers' news in the sync folder.
    void changeEvent(QEvent* event) override;
    // A save still writing is finished (and a failure of it said) before the window goes.
    void closeEvent(QCloseEvent* event) override;

private:
    static void write_stdout(const QString& line);

    std::unique_ptr<UserDialogs> m_dialogs;
    WinGUIEnvironment m_environment;
    AppSettings* m_settings = nullptr;
    PhraseDocument* m_document = nullptr;
    WubiDictionary wubi_dict;
    CommandFeedback* m_feedback = nullptr;

    // The commands.
    FileCommands* m_files = nullptr;
    EditCommands* m_edit = nullptr;
    OrganizeCommand* m_organize = nullptr;
    MergeCommands* m_merge = nullptr;
    SyncCommands* m_sync = nullptr;
    RimeCommands* m_rimeCommands = nullptr;
    PhraseChecker* m_checker = nullptr;

    // The views.
    NumberedList* m_numberedList = nullptr;
    EditorPane* m_editor = nullptr;
    CodePreviewLine* m_preview = nullptr;
    CountLabel* m_countLabel = nullptr;
    QLabel* status_label = nullptr;
    StatusNotices* m_notices = nullptr;
    CleanupNotices* m_cleanupNotices = nullptr;
    RimeStatus* m_rime = nullptr;
    std::unique_ptr<MainMenus> m_menus;
};

} // namespace tovalune
