// The keep-everything setting (保留同码多词) and the notices about entries the save
// clean-up removes: after a save or Organize that removed some, and once when a file
// is read that holds such entries.

#include "app/app_settings.h"
#include "app/line_list_dialog.h"
#include "app/main_menus.h"
#include "app/row_delegate.h"
#include "app/status_notices.h"
#include "app/table_checker.h"
#include "app/win_gui.h"
#include "base/app_logging.h"
#include "base/failure.h"
#include "base/unicode_text.h"
#include "phrases/entry_comparison.h"
#include "phrases/phrase_check.h"

#include <QAction>
#include <QFileInfo>
#include <QSignalBlocker>

namespace tovalune {

namespace {

// The reading's warning and the report after a write share this one key, so clearing it takes down
// whichever of them is standing.
const QString kCleanupState = QStringLiteral("cleanup");

} // namespace

CleanupMode WinGUI::cleanup_mode() const
{
    return m_settings->keepAllEntries() ? CleanupMode::KeepAllEntries : CleanupMode::OnePerCode;
}

void WinGUI::load_keep_all_entries()
{
    const bool keep = m_settings->loadKeepAllEntries();
    // setChecked emits toggled when the mark changes; blocked here, because showing the loaded
    // value is not a change made by the user.
    const QSignalBlocker quiet(m_menus->keepAllEntries);
    m_menus->keepAllEntries->setChecked(keep);
}

void WinGUI::set_keep_all_entries(bool keep)
{
    // Stored before anything else, since cleanup_mode() reads the setting and not the mark in the
    // menu.
    m_settings->setKeepAllEntries(keep);
    // The mark lags behind when the call comes from the notice's button 保留它们. It is then set with
    // signals blocked, so that toggled does not start a second round.
    if (m_menus->keepAllEntries->isChecked() != keep) {
        const QSignalBlocker quiet(m_menus->keepAllEntries);
        m_menus->keepAllEntries->setChecked(keep);
    }
    // The preview shows what the save will keep.
    schedule_code_preview();
    if (keep) {
        // Nothing is dropped any more: the reading's warning has been answered.
        m_notices->clearState(kCleanupState);
        // The backup goes with the notice whose 恢复 button would have used it. Turning the setting
        // off leaves both as they are.
        m_cleanupBackup.reset();
    }
    logging::info(QStringLiteral("保留同码多词：%1")
                      .arg(keep ? QStringLiteral("开启") : QStringLiteral("关闭")));
    show_notice(keep ? QStringLiteral("保留同码多词：已开启，保存时保留 Rime 读到的每个条目")
                     : QStringLiteral("保留同码多词：已关闭，保存时每个编码只留一行"));
}

// Registers the buttons under the cleanup key; each setState call then picks the ones to show by
// object name. Three of them carry the same caption 查看 but open different lists, so the names have
// to stay distinct.
void WinGUI::init_cleanup_notices()
{
    m_notices->addStateAction(kCleanupState,
                              {QStringLiteral("保留它们"), QStringLiteral("cleanup_keep_button"),
                               [this] { set_keep_all_entries(true); }});
    m_notices->addStateAction(kCleanupState,
                              {QStringLiteral("查看"), QStringLiteral("cleanup_view_button"),
                               [this] { show_cleanup_losses(); }});
    m_notices->addStateAction(kCleanupState,
                              {QStringLiteral("查看"), QStringLiteral("cleanup_check_button"),
                               [this] { check_phrase_table(); }});
    m_notices->addStateAction(kCleanupState, {QStringLiteral("查看"),
                                              QStringLiteral("cleanup_unrecognized_button"),
                                              [this] { show_unrecognized_lines(); }});
    m_notices->addStateAction(
        kCleanupState, {QStringLiteral("恢复"), QStringLiteral("cleanup_restore_button"), [this] {
                            // Looked up at the click and not when the button is registered, so it
                            // is the backup of the latest report.
                            if (m_cleanupBackup)
                                restore_backup(*m_cleanupBackup);
                        }});
}

// Compares the entries before the clean-up with `phrases` as it is now, so it has to be called
// once the clean-up has been applied. Without a baseline it returns at once and leaves a standing
// notice alone.
void WinGUI::report_removed_entries(std::optional<PhraseDocument::CleanupBaseline> cleanup,
                                    const std::optional<QString>& backup)
{
    if (!cleanup)
        return;
    const PhraseDocument::CleanupBaseline baseline = std::move(*cleanup);
    // What a reading said about these entries no longer holds once a write is done.
    m_notices->clearState(kCleanupState);
    m_cleanupBackup.reset();
    // The lines that are no entries are counted only when the table became shorter: 10 lines
    // before and 8 now are looked through, 10 and 10 give 0 without a search.
    const RemovedEntries removed = removedEntries(baseline.before, phrases);
    // Lines that were no entries at all: counted, and listed by 查看 as the backup holds
    // them.
    const qsizetype unrecognized = baseline.before.size() > phrases.size()
                                       ? countUnrecognizedLines(baseline.before, cleanup_mode())
                                       : 0;
    if (removed.isEmpty() && unrecognized == 0)
        return;
    // The two parts are joined by "、" only if the first is not empty; with 2 unrecognized lines
    // and no removed entries the text is just "未能识别 2 行".
    QString details = describeRemovedEntries(removed);
    if (unrecognized > 0) {
        m_checker->rememberUnrecognizedLines(baseline.before, backup);
        details += QStringLiteral("%1未能识别 %2 行")
                       .arg(details.isEmpty() ? QString() : QStringLiteral("、"))
                       .arg(unrecognized);
    }
    // Set only after the early return above, so a write that removed nothing leaves no backup
    // behind. It may be empty, and then 恢复 is not offered.
    m_cleanupBackup = backup;
    QStringList actions;
    if (backup)
        actions.append(QStringLiteral("cleanup_restore_button"));
    if (unrecognized > 0)
        actions.append(QStringLiteral("cleanup_unrecognized_button"));
    m_notices->setState(kCleanupState,
                        QStringLiteral("%1%2%3").arg(baseline.during, details,
                                                     backup ? QStringLiteral("（已备份）")
                                                            : QStringLiteral("（未备份）")),
                        actions);
    logging::info(QStringLiteral("%1%2，备份：%3")
                      .arg(baseline.during, details, backup.value_or(QStringLiteral("无"))));
}

// Looks ahead at what a save would drop from the file just read. The old notice is cleared first,
// even for a file already warned about, because it spoke of the table shown before.
void WinGUI::warn_about_cleanup_losses(const QString& path)
{
    m_notices->clearState(kCleanupState);
    m_cleanupBackup.reset();
    // The absolute path makes a relative and a full name of the same file count as one.
    const QString key = QFileInfo(path).absoluteFilePath();
    if (m_filesWarnedAboutCleanup.contains(key))
        return;
    const qsizetype unrecognized = countUnrecognizedLines(phrases, cleanup_mode());
    // While everything is kept, no entry is lost to the clean-up, so only unrecognized lines can
    // still cause a warning.
    const RemovedEntries removed =
        m_settings->keepAllEntries() ? RemovedEntries() : removedBySaveCleanup(phrases);
    if (removed.isEmpty() && unrecognized == 0)
        return;
    // Recorded only when a warning is shown: a file with nothing to lose is examined again at its
    // next reading.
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
    // It stays until the user decides: keep them, or let the next save drop them. 查看
    // lists the entries concerned, or every problem of the file when some lines are no
    // entries at all.
    QStringList actions;
    // For 3 entries and no unrecognized lines the buttons are keep and view; for 3 and 2, keep and
    // check; for 0 and 2, check alone, as keeping all entries would not help there.
    if (!removed.isEmpty())
        actions.append(QStringLiteral("cleanup_keep_button"));
    actions.append(unrecognized > 0 ? QStringLiteral("cleanup_check_button")
                                    : QStringLiteral("cleanup_view_button"));
    m_notices->setState(kCleanupState, notice, actions);
}

void WinGUI::show_cleanup_losses()
{
    // An existing dialog is reused and only gets new lines, so lineChosen is connected once for
    // each dialog and a double click selects the row once.
    auto* dialog = findChild<LineListDialog*>(QStringLiteral("cleanup_lines"));
    if (!dialog) {
        dialog = new LineListDialog(QStringLiteral("cleanup_lines"),
                                    QStringLiteral("保存时会去掉的条目"), this);
        connect(dialog, &LineListDialog::lineChosen, this,
                [this](qsizetype position) { select_row(position, true); });
    }
    const std::vector<qsizetype> positions = linesLostBySaveCleanup(phrases);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(positions.size()));
    // Builds one text for each position, in the same order, since the dialog gets them as parallel
    // lists. Separators become "↵" and TABs wide spaces, which keeps an entry on one line.
    for (const qsizetype position : positions)
        texts.append(rowDisplayText(text::fromUtf8(phrases[position]))
                         .replace(u'	', QStringLiteral("　")));
    dialog->setLines(
        QStringLiteral("每个编码只留一行、去掉无权重的行时，Rime 会少给出下面这些条目。"
                       "双击一行可在列表中找到它；要全部保留，请点“保留它们”。"),
        positions, texts);
    dialog->show();
    // Brings the dialog to the front when it was already open behind another window.
    dialog->raise();
}

} // namespace tovalune
