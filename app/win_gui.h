#pragma once

// The main window. It owns all state of the program; its commands live beside the rules
// of their subsystem (phrases/, wubi/, editor/), its start-up and layout in app/.

#include "app/user_dialogs.h"
#include "phrases/phrase_lines.h"
#include "wubi/wubi_table.h"

#include <QDir>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QLabel;
class QTableView;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace tovalune {

// The weight an entry gets when none is typed: a blank weight box at a confirm, the
// weight auto-fill and the coding rules.
inline constexpr QLatin1String kDefaultWeight("3");

struct CodingRule;
class FieldLineEdit;
class LineNumberModel;
class PhraseListModel;
class PhraseTextBox;

// Where the window finds its files. `standard()` gives the installed program's places;
// tests point them into a temporary folder.
struct WinGUIEnvironment {
    QString configFile;
    QString wubiTableFile;
    QString iconFile;
    QString defaultPhraseFile;
    QDir workingDirectory;

    static WinGUIEnvironment standard();
};

class WinGUI : public QMainWindow {
    Q_OBJECT
public:
    // Runs the whole start-up: logging, settings, widgets, the Wubi table, the start-up
    // file; the window is shown at the end.
    WinGUI(std::unique_ptr<UserDialogs> dialogs, WinGUIEnvironment environment,
           QWidget* parent = nullptr);
    ~WinGUI() override;

    // Read-only views of the state, for the tests and the benchmarks.
    const PhraseLines& phrase_lines() const { return phrases; }
    const std::optional<QString>& current_file_path() const { return current_file; }
    std::optional<qsizetype> edit_index() const { return current_edit_index; }
    int format_mode() const { return current_format_mode; }
    const WubiTable& wubi_table() const { return wubi_dict; }
    const QString& config_file_path() const { return config_file; }

    // A notice that must not interrupt work: shown in the status bar until the next one
    // (or for `timeoutMs`, when given).
    void show_notice(const QString& text, int timeoutMs = 0);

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

    // The list view and the status mark.
    void update_listbox();
    void show_status(bool success = true, int duration = 2000);

private:
    // Start-up, settings and logging.
    void setup_logging();
    QString get_last_file_path();
    void load_format_mode();
    void save_last_file_path();
    void save_format_mode();
    void place_window();
    void set_window_icon();
    void auto_load(const QString& path);
    WubiTable load_wubi_dict();

    // Layout and wiring.
    void init_components();
    // The menu bar (文件, 编辑, Rime, 设置) and the status bar. Each subsystem adds its
    // own entries to the menus it owns.
    void init_menus();
    void init_left_frame(QWidget* leftFrame);
    void init_right_frame(QWidget* rightFrame);
    void on_select();
    void on_scroll(int value);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The phrase table.
    // Reads a phrase file by the reading rule and shows it as the current file; throws
    // Failure with nothing changed when it cannot be read.
    void open_phrase_file(const QString& path);
    void save_to(const QString& path);
    void remove_empty_lines();
    void remove_duplicates();
    void update_phrase_count();
    // Every rebuild of `phrases` reports the old positions it kept, in their new order;
    // a pending edit follows its entry there or is dropped with it.
    void follow_rebuild(const std::vector<qsizetype>& keptPositions);

    // Coding and editing.
    std::optional<QString> apply_coding_rule(const CodingRule& rule);
    QString format_text(const QString& text) const;
    static QString empty_after_formatting_message();
    std::optional<qsizetype> selected_row() const;
    void fill_editor_from_row(qsizetype row, bool withCode);
    void select_row(qsizetype row, bool alsoGutter);

    // Messages.
    QWidget* dialog_parent();
    void show_message(MessageKind kind, const QString& text);
    static void write_stdout(const QString& line);

    std::unique_ptr<UserDialogs> m_dialogs;
    WinGUIEnvironment m_environment;

    // State shared by the commands.
    QString config_file;
    PhraseLines phrases;
    QStringList header_lines;
    std::optional<QString> current_file;
    std::optional<qsizetype> current_edit_index;
    int current_format_mode = 1;
    int format_var = 1;
    WubiTable wubi_dict;
    bool m_programSelects = false;

    // Widgets.
    PhraseListModel* m_phraseModel = nullptr;
    LineNumberModel* m_lineNumberModel = nullptr;
    QTableView* m_phraseList = nullptr;
    QTableView* line_numbers = nullptr;
    QScrollBar* m_listScrollBar = nullptr;
    PhraseTextBox* m_textBox = nullptr;
    FieldLineEdit* m_codeBox = nullptr;
    FieldLineEdit* m_weightBox = nullptr;
    QLabel* m_countLabel = nullptr;
    QLabel* status_label = nullptr;
    QMenu* context_menu = nullptr;
    QButtonGroup* m_formatButtons = nullptr;
    QRadioButton* rb_format1 = nullptr;
    QRadioButton* rb_format2 = nullptr;
    QRadioButton* rb_format3 = nullptr;

    // Menus.
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_rimeMenu = nullptr;
    QMenu* m_settingsMenu = nullptr;
};

} // namespace tovalune
