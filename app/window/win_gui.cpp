#include "app/window/win_gui.h"

#include "app/dialogs/command_feedback.h"
#include "app/editor/code_preview_line.h"
#include "app/editor/editor_pane.h"
#include "app/list/numbered_list.h"
#include "app/settings/app_settings.h"
#include "app/status/status_notices.h"
#include "app/window/file_commands.h"
#include "app/window/main_menus.h"
#include "base/app_logging.h"
#include "base/app_paths.h"
#include "base/console_text.h"
#include "base/failure.h"
#include "phrases/phrase_file.h"
#include "rime/rime_install.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace tovalune {

namespace {

// "Tovalune - {path}". Qt drops a "[*]" from a window title (the place of its modified
// mark), so one in the path is kept from being read as that mark.
QString windowTitleFor(const QString& path)
{
    // A word joiner inside the mark keeps it from matching and draws nothing.
    QString shown = paths::shown(path);
    shown.replace(QStringLiteral("[*]"), QStringLiteral("[\u2060*]"));
    return QStringLiteral("Tovalune - ") + shown;
}

} // namespace

WinGUIEnvironment WinGUIEnvironment::standard()
{
    auto platform = std::make_shared<const rime::SystemRimePlatform>();
    const QString phraseFile = QDir::toNativeSeparators(rime::defaultPhraseFile(*platform));
    const paths::UserFilePlaces places = paths::userFilePlaces();
    // A portable program that cannot write its own folder keeps its settings in the
    // user's; an installed one always does. Either way the user learns where.
    const bool settingsAway =
        QFileInfo(places.settingsFile).absolutePath() != paths::programDirectory();
    return {places.settingsFile,
            paths::resourceFile(QStringLiteral("wubi86.txt")),
            paths::resourceFile(QStringLiteral("3232.ico")),
            phraseFile,
            places.logFolder,
            {platform},
            places.backupFolder,
            settingsAway,
            true};
}

WinGUI::WinGUI(std::unique_ptr<UserDialogs> dialogs, WinGUIEnvironment environment, QWidget* parent)
    : QMainWindow(parent)
    , m_dialogs(std::move(dialogs))
    , m_environment(std::move(environment))
{
    const QString logFile = setup_logging();
    m_settings = new AppSettings(m_environment.configFile, this);
    m_document = new PhraseDocument(m_environment.backupFolder, m_settings, this);
    m_document->setWritesInBackground(m_environment.writeInBackground);
    m_feedback = new CommandFeedback(*m_dialogs, this, this);
    const QString startupFile = get_last_file_path();
    hide();
    show_file_in_title(startupFile);
    place_window();
    set_window_icon();
    init_components();
    load_format_mode();
    init_menus();
    init_commands();
    init_document_views();
    init_settings_views();
    init_menu_actions();
    report_unusable_settings();
    wubi_dict = load_wubi_dict();
    m_editor->setWubiTable(wubi_dict.codes());
    // The preview's words of each code are for later keystrokes: read them once the
    // window is on screen.
    QTimer::singleShot(0, this, &WinGUI::load_code_words);
    if (QFileInfo::exists(startupFile) || QFileInfo(startupFile).isSymLink())
        auto_load(startupFile);
    if (m_environment.sayWhereFilesAre)
        say_where_files_are(logFile);
    show();
    raise();
    activateWindow();
}

WinGUI::~WinGUI()
{
    logging::shutdown();
}

QString WinGUI::setup_logging()
{
    return logging::setup(m_environment.logFolder, QDate::currentDate());
}

void WinGUI::say_where_files_are(const QString& logFile)
{
    QString text = QStringLiteral("设置保存在：%1").arg(paths::shown(config_file_path()));
    if (!logFile.isEmpty())
        text +=
            QStringLiteral("；日志保存在：%1").arg(paths::shown(QFileInfo(logFile).absolutePath()));
    logging::info(text);
    show_notice(text);
}

void WinGUI::write_stdout(const QString& line)
{
    console::write(stdout, line + u'\n');
}

int WinGUI::format_mode() const
{
    return m_editor->formatMode();
}

const QString& WinGUI::config_file_path() const
{
    return m_settings->filePath();
}

QString WinGUI::get_last_file_path()
{
    const std::optional<QString> lastFile = m_settings->loadLastFile();
    if (lastFile && QFileInfo::exists(*lastFile))
        return *lastFile;
    return m_environment.defaultPhraseFile;
}

void WinGUI::load_format_mode()
{
    if (!QFileInfo::exists(m_settings->filePath()))
        return;
    // Selecting the button here is not the user's choice: change_format_mode stays out.
    m_editor->setFormatMode(m_settings->loadFormatMode());
}

void WinGUI::report_unusable_settings()
{
    const QString reports = m_settings->reportUnusableValues();
    if (reports.isEmpty())
        return;
    // It stays in view until the user has read it: start-up notices come after it.
    m_notices->setUntilRead(QStringLiteral("settings_notice"), reports);
}

void WinGUI::place_window()
{
    constexpr int width = 900;
    constexpr int height = 600;
    resize(width, height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->geometry().size();
        // Integer division truncates toward zero, also for screens narrower than the
        // window.
        move((size.width() - width) / 2, (size.height() - height) / 2);
    }
    setMinimumSize(width, height);
}

void WinGUI::set_window_icon()
{
    QImageReader reader(m_environment.iconFile);
    const QImage image = reader.read();
    if (image.isNull()) {
        write_stdout(QStringLiteral("设置图标失败: %1").arg(reader.errorString()));
        return;
    }
    setWindowIcon(QIcon(m_environment.iconFile));
}

void WinGUI::auto_load(const QString& path)
{
    m_files->openAtStartUp(path);
}

WubiDictionary WinGUI::load_wubi_dict()
{
    WubiDictionary dictionary;
    try {
        dictionary = WubiDictionary::read(m_environment.wubiTableFile);
    } catch (const std::exception& failure) {
        write_stdout(QStringLiteral("加载五笔码表失败: %1").arg(describeFailure(failure)));
        show_message(MessageKind::Warning,
                     QStringLiteral("未加载五笔码表件，自识别功能可能无法正常工作。"));
        return {};
    }
    if (dictionary.codes().isEmpty())
        show_message(MessageKind::Warning, QStringLiteral("五笔码表为空，请检查文件格式！"));
    return dictionary;
}

void WinGUI::update_listbox()
{
    m_numberedList->refresh();
    schedule_code_preview();
}

void WinGUI::show_status(bool success, int duration)
{
    if (success) {
        status_label->setText(QStringLiteral("✓"));
        status_label->setStyleSheet(QStringLiteral("color: green;"));
    } else {
        status_label->setText(QStringLiteral("✗"));
        status_label->setStyleSheet(QStringLiteral("color: red;"));
    }
    // Each mark gets its own timer and none cancels another: the first timer due clears
    // whatever mark is showing.
    QTimer::singleShot(duration, status_label, [label = status_label] { label->clear(); });
}

void WinGUI::show_file_in_title(const QString& path)
{
    setWindowTitle(windowTitleFor(path));
}

void WinGUI::show_message(MessageKind kind, const QString& text)
{
    m_feedback->message(kind, text);
}

} // namespace tovalune
