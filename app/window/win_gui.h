#pragma once

// The main window. It assembles its parts and routes actions: the phrase document
// (PhraseDocument: the table, its file, backups and undo history), the editor
// (EditorPane), the code preview (CodePreviewLine), Rime's status and deployments
// (RimeStatus), the menus (MainMenus) and the status bar (StatusNotices), each owning
// its widgets and their mechanics; config.json's values are in its AppSettings
// (app/app_settings.h). Its commands are in app/, one win_gui_*.cpp file per concern
// (files, editing, coding, Rime, backups, …); the rules they apply are in phrases/,
// wubi/, editor/ and rime/.

#include "app/dialogs/user_dialogs.h"
#include "app/document/phrase_document.h"
#include "base/file_fingerprint.h"
#include "phrases/phrase_check.h"
#include "phrases/phrase_line.h"
#include "phrases/phrase_lines.h"
#include "rime/deploy_runner.h"
#include "rime/rime_platform.h"
#include "wubi/wubi_dictionary.h"

#include <QDir>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QTableView;

namespace tovalune {

class AppSettings;
class CleanupNotices;
class CodePreviewLine;
class EditorPane;
struct MainMenus;
class RimeStatus;
class MergeSession;
struct ReviewRules;

struct CodingRule;
class NumberedList;
class StatusNotices;
class TableChecker;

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
    QDir workingDirectory;
    RimeEnvironment rime = {};
    // Where copies of the phrase file are kept before it is replaced; empty: no copies.
    QString backupFolder = {};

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
    const PhraseLines& phrase_lines() const { return phrases; }
    const std::optional<QString>& current_file_path() const { return current_file; }
    std::optional<qsizetype> edit_index() const;
    PhraseDocument* document() const { return m_document; }
    int format_mode() const;
    const WubiTable& wubi_table() const { return wubi_dict.codes(); }
    const QString& config_file_path() const;

    // A notice that must not interrupt work: shown in the status bar until the next one
    // (or for `timeoutMs`, when given), and kept in its history.
    void show_notice(const QString& text, int timeoutMs = 0);
    // The status bar's notices, states and history.
    StatusNotices* notices() const { return m_notices; }

    // Commands behind the buttons, the menu and the bound events.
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
    // 编辑 → 检查短语表…: lists what Rime will not read, or reads otherwise, line by line,
    // with the safe fixes. 查看 after a save that dropped lines it could not read lists
    // those lines as the backup holds them.
    void check_phrase_table();
    void show_unrecognized_lines();

    // The list view and the status mark.
    void update_listbox();
    void show_status(bool success = true, int duration = 2000);

    // The longest code of the selected Rime schema (`speller/max_code_length`), when it
    // is known: the code preview warns about longer codes.
    void set_schema_max_code_length(std::optional<int> length);

private:
    // Start-up, settings and logging.
    void setup_logging();
    // The ticks of the 设置 menu, from config.json.
    void load_menu_settings();
    QString get_last_file_path();
    void load_format_mode();
    // Each key of config.json whose value cannot be used, once at start-up: on standard
    // output and in the status bar, with the value used instead.
    void report_unusable_settings();
    void save_last_file_path();
    void save_format_mode();
    void place_window();
    void set_window_icon();
    void auto_load(const QString& path);
    WubiDictionary load_wubi_dict();

    // Layout and wiring: the widgets with the status bar, then the menus, each action
    // connected to its command, then Rime's part of the status bar.
    void init_components();
    void init_menus();
    void init_rime();
    void init_left_frame(QWidget* leftFrame);
    void init_right_frame(QWidget* rightFrame);

    // The phrase table.
    // Connects the document's hooks and signals to the window.
    void init_document();
    // Reads a phrase file by the reading rule and shows it as the current file; throws
    // Failure with nothing changed when it cannot be read.
    void open_phrase_file(const QString& path);
    // Shows the table the document has just read, with what the window says about a file
    // read.
    void show_table_read();
    // Import's steps after its dialog: read, show, tell the user, log.
    void import_file(const QString& path);
    // Every write that replaces a phrase file: the save clean-up, a backup of the file
    // being replaced, the write, and the report of the entries the clean-up removed.
    void save_to(const QString& path);
    void remove_empty_lines();
    void remove_duplicates();
    void update_phrase_count();

    // Rime.
    // After a successful save: the schema check, and a deployment when the user asked for
    // one after every save.
    void rime_after_save();
    // Whether the selected schema loads the current file, shown in the status bar; only
    // for a file in the Rime user folder. The preview learns whether Rime reads the file
    // and the schema's longest code.
    void check_rime_schema();
    // Nothing lost: the keep-everything setting, the removal report, backups, and changes
    // made on disk by other programs.
    void load_keep_all_entries();
    CleanupMode cleanup_mode() const;
    void init_cleanup_notices();
    // Before a command changes the table and writes it: true to go on. When another
    // program changed the current file, asks 重新载入 / 覆盖 / 取消.
    bool check_file_unchanged();
    void on_file_changed_on_disk(const QString& path);
    // After an undo or redo: the views, the word in the status bar and the log.
    void show_history_move(const HistoryMove& move);
    // What a failed write after the clean-up leaves: the rows as they now are, the error,
    // the red mark.
    void show_save_failure(const std::exception& failure);

    // 编辑 → 检查短语表….
    void init_check();
    CheckOptions phrase_check_options() const;

    // The preview of what Rime offers for the code in the code box.
    void load_code_words();
    void schedule_code_preview();

    // Merging.
    ReviewRules merge_rules() const;
    void add_merged_entries(const MergeSession& session);

    // Coding and editing.
    std::optional<QString> apply_coding_rule(const CodingRule& rule);
    QString format_text(const QString& text) const;
    static QString empty_after_formatting_message();
    std::optional<qsizetype> selected_row() const;
    void fill_editor_from_row(qsizetype row, bool withCode);
    void select_row(qsizetype row, bool alsoGutter);
    // After a command added `lines` of `text`: they are selected and shown, and the status
    // bar names them.
    void show_added(const QString& text, const std::vector<std::string>& lines);
    // "正在修改第 N 条" while an entry is loaded for change; 确认修改 says which it replaces.
    void update_edit_indicator();

    // Messages.
    // Names the phrase file in the window's title: "Tovalune - {path}".
    void show_file_in_title(const QString& path);
    // A command's failure: logged at error level, shown in the error box, and marked with
    // the red ✗.
    void report_command_failure(const QString& message);
    // The same without the mark, for the commands that leave the mark alone.
    void report_failure(const QString& message);
    QWidget* dialog_parent();
    void show_message(MessageKind kind, const QString& text);
    static void write_stdout(const QString& line);

    std::unique_ptr<UserDialogs> m_dialogs;
    WinGUIEnvironment m_environment;

    // State shared by the commands. config.json's values are in m_settings (the format
    // mode in use is the editor's, stored through m_settings); the table, its file, its
    // backups and its history are the document's.
    AppSettings* m_settings = nullptr;
    PhraseDocument* m_document = nullptr;
    // The document's lines and path, by the names the window's commands read them.
    const PhraseLines& phrases;
    const std::optional<QString>& current_file;
    WubiDictionary wubi_dict;

    // What the save clean-up drops, said in the status bar.
    CleanupNotices* m_cleanupNotices = nullptr;

    // 编辑 → 检查短语表… and the lines a save could not read.
    TableChecker* m_checker = nullptr;

    // Widgets and their parts.
    // The phrase list with its gutter ("line_numbers") and scrollbar.
    NumberedList* m_numberedList = nullptr;
    EditorPane* m_editor = nullptr;
    CodePreviewLine* m_preview = nullptr;
    QLabel* m_countLabel = nullptr;
    QLabel* status_label = nullptr;
    StatusNotices* m_notices = nullptr;
    std::unique_ptr<MainMenus> m_menus;
    RimeStatus* m_rime = nullptr;
};

} // namespace tovalune
