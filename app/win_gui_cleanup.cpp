// The keep-everything setting (保留同码多词) and the notices about entries the save
// clean-up removes: after a save or Organize that removed some, and once when a file
// is read that holds such entries.

#include "app/win_gui.h"
#include "base/app_logging.h"
#include "base/failure.h"
#include "base/settings_file.h"
#include "phrases/entry_comparison.h"
#include "phrases/phrase_check.h"

#include <QAction>
#include <QFileInfo>
#include <QSignalBlocker>

namespace tovalune {

namespace {

constexpr char kKeepAllEntriesKey[] = "keep_all_entries";

} // namespace

CleanupMode WinGUI::cleanup_mode() const
{
    return m_keepAllEntries ? CleanupMode::KeepAllEntries : CleanupMode::OnePerCode;
}

void WinGUI::load_keep_all_entries()
{
    if (QFileInfo::exists(config_file)) {
        try {
            m_keepAllEntries = settings::readBool(config_file, kKeepAllEntriesKey, false);
        } catch (const std::exception& failure) {
            write_stdout(
                QStringLiteral("加载保留同码多词设置失败: %1").arg(describeFailure(failure)));
        }
    }
    const QSignalBlocker quiet(m_keepAllAction);
    m_keepAllAction->setChecked(m_keepAllEntries);
}

void WinGUI::set_keep_all_entries(bool keep)
{
    m_keepAllEntries = keep;
    if (m_keepAllAction->isChecked() != keep) {
        const QSignalBlocker quiet(m_keepAllAction);
        m_keepAllAction->setChecked(keep);
    }
    logging::info(QStringLiteral("保留同码多词：%1")
                      .arg(keep ? QStringLiteral("开启") : QStringLiteral("关闭")));
    show_notice(keep ? QStringLiteral("保留同码多词：已开启，保存时保留 Rime 读到的每个条目")
                     : QStringLiteral("保留同码多词：已关闭，保存时每个编码只留一行"));
    try {
        settings::storeBool(config_file, kKeepAllEntriesKey, keep);
    } catch (const std::exception& failure) {
        write_stdout(QStringLiteral("保存保留同码多词设置失败: %1").arg(describeFailure(failure)));
    }
}

void WinGUI::report_removed_entries(const std::optional<QString>& backup)
{
    if (!m_cleanupBaseline)
        return;
    const CleanupBaseline baseline = std::move(*m_cleanupBaseline);
    m_cleanupBaseline.reset();
    const RemovedEntries removed = removedEntries(baseline.before, phrases);
    // Lines that were no entries at all: counted, and listed by 查看 as the backup holds
    // them.
    const qsizetype unrecognized = baseline.before.size() > phrases.size()
                                       ? countUnrecognizedLines(baseline.before, cleanup_mode())
                                       : 0;
    if (removed.isEmpty() && unrecognized == 0)
        return;
    QString details = describeRemovedEntries(removed);
    if (unrecognized > 0) {
        remember_unrecognized_lines(baseline.before, backup);
        details += QStringLiteral("%1未能识别 %2 行")
                       .arg(details.isEmpty() ? QString() : QStringLiteral("、"))
                       .arg(unrecognized);
    }
    const QString notice = QStringLiteral("%1%2%3").arg(baseline.during, details,
                                                        backup ? QStringLiteral("（已备份）")
                                                               : QStringLiteral("（未备份）"));
    if (unrecognized > 0)
        show_notice_with_view(notice, [this] { show_unrecognized_lines(); });
    else
        show_notice(notice);
    logging::info(QStringLiteral("%1%2，备份：%3")
                      .arg(baseline.during, details, backup.value_or(QStringLiteral("无"))));
}

void WinGUI::warn_about_cleanup_losses(const QString& path)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    if (m_filesWarnedAboutCleanup.contains(key))
        return;
    const qsizetype unrecognized = countUnrecognizedLines(phrases, cleanup_mode());
    const RemovedEntries removed =
        m_keepAllEntries ? RemovedEntries() : removedBySaveCleanup(phrases);
    if (removed.isEmpty() && unrecognized == 0)
        return;
    m_filesWarnedAboutCleanup.insert(key);
    const QString lines = QStringLiteral("%1 行未能识别").arg(unrecognized);
    QString notice;
    if (removed.isEmpty())
        notice = QStringLiteral("此文件有 %1，保存时会去掉").arg(lines);
    else
        notice = QStringLiteral("此文件有 %1%2 条 Rime 条目会在保存时去掉（%3）；"
                                "要全部保留，请勾选 设置 → 保留同码多词")
                     .arg(unrecognized > 0 ? lines + QStringLiteral("、") : QString(),
                          QString::number(removed.total()), describeRemovedEntries(removed));
    show_notice_with_view(notice, [this] { check_phrase_table(); });
}

} // namespace tovalune
