// The keep-everything setting (保留同码多词), and the notices about entries the save
// clean-up removes wired to the window's commands.

#include "app/check/table_checker.h"
#include "app/settings/app_settings.h"
#include "app/status/cleanup_notices.h"
#include "app/window/main_menus.h"
#include "app/window/win_gui.h"
#include "base/app_logging.h"

#include <QAction>
#include <QSignalBlocker>

namespace tovalune {

// Read from the settings at each call, so a change made by set_keep_all_entries applies to the
// next caller at once.
CleanupMode WinGUI::cleanup_mode() const
{
    return m_settings->keepAllEntries() ? CleanupMode::KeepAllEntries : CleanupMode::OnePerCode;
}

void WinGUI::load_keep_all_entries()
{
    const bool keep = m_settings->loadKeepAllEntries();
    // With signals blocked, ticking the menu entry to match the stored value does not run what is
    // connected to it.
    const QSignalBlocker quiet(m_menus->keepAllEntries);
    m_menus->keepAllEntries->setChecked(keep);
}

void WinGUI::set_keep_all_entries(bool keep)
{
    // Stored before anything else, because cleanup_mode() reads it from the settings and the steps
    // below depend on the new value.
    m_settings->setKeepAllEntries(keep);
    // The call can come from the clean-up notices' keepAll as well, when the menu entry still
    // shows the old state. It is then set with signals blocked, so this method is not entered
    // again through it.
    if (m_menus->keepAllEntries->isChecked() != keep) {
        const QSignalBlocker quiet(m_menus->keepAllEntries);
        m_menus->keepAllEntries->setChecked(keep);
    }
    // The preview shows what the save will keep.
    schedule_code_preview();
    if (keep)
        m_cleanupNotices->keepAllTurnedOn();
    logging::info(QStringLiteral("保留同码多词：%1")
                      .arg(keep ? QStringLiteral("开启") : QStringLiteral("关闭")));
    show_notice(keep ? QStringLiteral("保留同码多词：已开启，保存时保留 Rime 读到的每个条目")
                     : QStringLiteral("保留同码多词：已关闭，保存时每个编码只留一行"));
}

// Hands the notices the window's commands as callbacks. They look up m_checker and the settings
// only when called, whereas m_document and m_notices are passed on right here and so must already
// exist.
void WinGUI::init_cleanup_notices()
{
    CleanupNotices::Host host;
    host.cleanupMode = [this] { return cleanup_mode(); };
    host.keepAll = [this] { set_keep_all_entries(true); };
    host.checkTable = [this] { check_phrase_table(); };
    host.showUnrecognized = [this] { show_unrecognized_lines(); };
    host.restore = [this](const QString& backup) { restore_backup(backup); };
    host.selectRow = [this](qsizetype row) { select_row(row, true); };
    host.rememberUnrecognized = [this](const PhraseLines& before,
                                       const std::optional<QString>& backup) {
        m_checker->rememberUnrecognizedLines(before, backup);
    };
    m_cleanupNotices = new CleanupNotices(m_document, m_notices, std::move(host), this);
}

} // namespace tovalune
