// 编辑 → 检查短语表…: what the check reads from the window, and the commands that open
// the panel.

#include "app/check/table_checker.h"
#include "app/editor/code_preview_line.h"
#include "app/status/rime_status.h"
#include "app/window/win_gui.h"

namespace tovalune {

CheckOptions WinGUI::phrase_check_options() const
{
    CheckOptions options;
    options.cleanupMode = cleanup_mode();
    options.maxCodeLength = m_preview->maxCodeLength();
    // The Wubi-86 schema reverse-looks-up with z; a schema read from Rime says its own.
    options.reverseLookupKey =
        m_rime->reverseLookupKey().value_or(QStringLiteral("z")).toStdString();
    if (std::shared_ptr<const WubiCodeWords> words = wubi_dict.words(); words->size() > 0) {
        // The worker holds the words it reads: the window's may be replaced meanwhile.
        options.wubiFirstWord = [words](std::string_view code) {
            return words->firstWordFor(code);
        };
    }
    return options;
}

void WinGUI::init_check()
{
    TableChecker::Host host;
    host.options = [this] { return phrase_check_options(); };
    host.cleanupMode = [this] { return cleanup_mode(); };
    host.selectRow = [this](qsizetype row) { select_row(row, true); };
    host.refreshList = [this] { update_listbox(); };
    host.reportFailure = [this](const QString& message) { report_command_failure(message); };
    host.notice = [this](const QString& text) { show_notice(text); };
    m_checker = new TableChecker(m_document, std::move(host), this);
}

void WinGUI::check_phrase_table()
{
    m_checker->checkTable();
}

void WinGUI::show_unrecognized_lines()
{
    m_checker->showUnrecognizedLines();
}

} // namespace tovalune
