/*
 * Follows the document's reads and saves and puts what was or would be left out into two separate
 * status states, one for the clean-up and one for the reading. A read renews both states, while a
 * save that carries a clean-up report renews the first alone. The buttons are registered once in
 * the constructor and chosen by object name for each notice. Their handlers run later, so they
 * work from m_backup, m_reading and the document's lines as these stand at the click.
 */
#include "app/status/cleanup_notices.h"

#include "app/dialogs/line_list_dialog.h"
#include "app/settings/app_settings.h"
#include "app/status/status_notices.h"
#include "app/widgets/row_delegate.h"
#include "base/app_logging.h"
#include "base/app_paths.h"
#include "base/unicode_text.h"
#include "phrases/entry_comparison.h"
#include "phrases/phrase_check.h"

#include <QFileInfo>

namespace tovalune {

namespace {

// Two keys, so that clearing or replacing the clean-up notice after a save leaves the reading's
// notice in place.
const QString kCleanupState = QStringLiteral("cleanup");
const QString kReadingState = QStringLiteral("reading");

} // namespace

CleanupNotices::CleanupNotices(PhraseDocument* document, AppSettings* settings,
                               StatusNotices* notices, QWidget* window)
    : QObject(window)
    , m_document(document)
    , m_settings(settings)
    , m_notices(notices)
    , m_window(window)
{
    connect(document, &PhraseDocument::tableRead, this, &CleanupNotices::afterRead);
    connect(document, &PhraseDocument::saved, this,
            [this](const PhraseDocument::SaveReport& report) {
                reportRemoved(report.cleanup, report.backup);
            });
    connect(settings, &AppSettings::changed, this, [this](const QString& key) {
        // The key alone does not tell which way the option went, so the value is asked as well;
        // turning it off leaves the notice as it is. The literal has to match the name that
        // AppSettings emits.
        if (key == u"keep_all_entries" && m_settings->keepAllEntries())
            keepAllTurnedOn();
    });
    // The handler does not clear the notice itself: the setter emits changed(), and the connection
    // above then calls keepAllTurnedOn().
    m_notices->addStateAction(kCleanupState,
                              {QStringLiteral("保留它们"), QStringLiteral("cleanup_keep_button"),
                               [this] { m_settings->setKeepAllEntries(true); }});
    // Three buttons of this state carry the same text 查看, so the object name tells them apart.
    // warnAboutLosses() offers either the view or the check button, and reportRemoved() the
    // unrecognized one.
    m_notices->addStateAction(
        kCleanupState,
        {QStringLiteral("查看"), QStringLiteral("cleanup_view_button"), [this] { showLosses(); }});
    m_notices->addStateAction(kCleanupState,
                              {QStringLiteral("查看"), QStringLiteral("cleanup_check_button"),
                               [this] { Q_EMIT checkRequested(); }});
    m_notices->addStateAction(kCleanupState, {QStringLiteral("查看"),
                                              QStringLiteral("cleanup_unrecognized_button"),
                                              [this] { Q_EMIT unrecognizedRequested(); }});
    m_notices->addStateAction(
        kCleanupState, {QStringLiteral("恢复"), QStringLiteral("cleanup_restore_button"), [this] {
                            // The copy is looked up at the click, not when the button is made; it
                            // is empty after a read and after a save that made no copy.
                            if (m_backup)
                                Q_EMIT restoreRequested(*m_backup);
                        }});
    m_notices->addStateAction(kReadingState,
                              {QStringLiteral("查看"), QStringLiteral("reading_view_button"),
                               [this] { showReadingLosses(); }});
}

void CleanupNotices::afterRead(const QString& path, PhraseDocument::ReadCause cause)
{
    // What a later save would remove is said again after a restore, as for a file read
    // for the first time.
    if (cause == PhraseDocument::ReadCause::Restored)
        forgetFile(path);
    // Has to follow forgetFile(), since a path still in m_filesWarned would end the warning early.
    warnAboutLosses(path);
    reportReading(m_document->readingReport());
}

void CleanupNotices::keepAllTurnedOn()
{
    // Nothing is dropped any more: the reading's warning has been answered.
    m_notices->clearState(kCleanupState);
    // Goes together with the notice, as the button that would use the copy has just been taken
    // away.
    m_backup.reset();
}

void CleanupNotices::forgetFile(const QString& path)
{
    // The same form of path is used when the file is entered, so a relative and an absolute
    // spelling meet in one entry. Symbolic links are not resolved: a link and its target count as
    // two files.
    m_filesWarned.remove(QFileInfo(path).absoluteFilePath());
}

void CleanupNotices::reportRemoved(const std::optional<PhraseDocument::CleanupBaseline>& cleanup,
                                   const std::optional<QString>& backup)
{
    // A save without a clean-up report leaves the present notice and its copy untouched.
    if (!cleanup)
        return;
    const PhraseDocument::CleanupBaseline& baseline = *cleanup;
    // What a reading said about these entries no longer holds once a write is done.
    m_notices->clearState(kCleanupState);
    m_backup.reset();
    const PhraseLines& after = baseline.afterIn(m_document->lines());
    // Entries are compared between the table before the clean-up and the one after it, so this
    // tells what really went, where warnAboutLosses() foretells it.
    const RemovedEntries removed = removedEntries(baseline.before, after);
    // Lines that were no entries at all: counted, and listed by 查看 as the backup holds
    // them.
    const qsizetype unrecognized =
        baseline.before.size() > after.size()
            ? countUnrecognizedLines(baseline.before, m_document->cleanupMode())
            : 0;
    // The old notice has been cleared by now, so a clean-up that dropped nothing leaves the state
    // blank.
    if (removed.isEmpty() && unrecognized == 0)
        return;
    QString details = describeRemovedEntries(removed);
    if (unrecognized > 0) {
        // The separator is needed only after a first part: two unreadable lines alone give "未能识别 2
        // 行", and after removed entries the same words follow a "、".
        details += QStringLiteral("%1未能识别 %2 行")
                       .arg(details.isEmpty() ? QString() : QStringLiteral("、"))
                       .arg(unrecognized);
    }
    // Stored before the notice is shown, so the restore button has its path as soon as it can be
    // clicked.
    m_backup = backup;
    QStringList actions;
    // Without a copy there is nothing to bring back, so the button is left out and the text ends
    // in （未备份）.
    if (backup)
        actions.append(QStringLiteral("cleanup_restore_button"));
    if (unrecognized > 0)
        actions.append(QStringLiteral("cleanup_unrecognized_button"));
    m_notices->setState(kCleanupState,
                        QStringLiteral("%1%2%3").arg(baseline.during, details,
                                                     backup ? QStringLiteral("（已备份）")
                                                            : QStringLiteral("（未备份）")),
                        actions);
    logging::info(
        QStringLiteral("%1%2，备份：%3")
            .arg(baseline.during, details, backup ? paths::shown(*backup) : QStringLiteral("无")));
}

void CleanupNotices::warnAboutLosses(const QString& path)
{
    // Cleared before the test for an earlier warning; otherwise the notice about the previous file
    // would stay up when this one has already had its turn.
    m_notices->clearState(kCleanupState);
    m_backup.reset();
    const QString key = QFileInfo(path).absoluteFilePath();
    if (m_filesWarned.contains(key))
        return;
    const PhraseLines& lines = m_document->lines();
    const CleanupMode mode = m_document->cleanupMode();
    const bool keepingAll = mode == CleanupMode::KeepAllEntries;
    // When one line is kept per code, this count includes the comment lines, which are therefore
    // taken off again below: 5 unrecognized lines with 2 comments leave 3 others. When everything
    // is kept, `comments` stays 0 and nothing is taken off.
    const qsizetype unrecognized = countUnrecognizedLines(lines, mode);
    // Comments are kept when everything is kept; one line per code drops them.
    qsizetype comments = 0;
    if (!keepingAll) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            comments += isCommentLine(lines[i]) ? 1 : 0;
    }
    const qsizetype otherUnrecognized = unrecognized - comments;
    // With everything kept, no entry is foretold as removed, so lines that cannot be recognized
    // are the one remaining cause for a warning.
    const RemovedEntries removed = keepingAll ? RemovedEntries() : removedBySaveCleanup(lines);
    if (removed.isEmpty() && unrecognized == 0)
        return;
    // Entered only once there is something to say. A file without losses is not marked, so it can
    // still be warned about at a later read that finds some.
    m_filesWarned.insert(key);
    QStringList parts;
    if (otherUnrecognized > 0)
        parts.append(QStringLiteral("%1 行未能识别").arg(otherUnrecognized));
    if (comments > 0)
        parts.append(QStringLiteral("%1 行注释").arg(comments));
    const QString said = parts.join(QStringLiteral("、"));
    QString notice;
    // In this branch at least one line is unrecognized, so `said` holds one part or both, such as
    // "3 行未能识别、2 行注释".
    if (removed.isEmpty()) {
        notice = QStringLiteral("此文件有 %1，保存时会去掉").arg(said);
        // What 保留它们 keeps, said plainly: lines no one can read go all the same.
        if (comments > 0)
            notice += QStringLiteral("；要保留注释，请点“保留它们”（设置 → 保留同码多词）%1")
                          .arg(otherUnrecognized > 0 ? QStringLiteral("，未能识别的行仍会去掉")
                                                     : QString());
    } else {
        // With no other lines and 4 entries to lose, the first place stays empty and the text
        // starts "此文件有 4 条 Rime 条目".
        notice = QStringLiteral("此文件有 %1%2 条 Rime 条目会在保存时去掉（%3）；")
                     .arg(said.isEmpty() ? QString() : said + QStringLiteral("、"),
                          QString::number(removed.total()), describeRemovedEntries(removed));
        notice +=
            comments > 0
                ? QStringLiteral("要保留这些条目和注释，请点“保留它们”（设置 → 保留同码多词）")
                : QStringLiteral("要全部保留，请勾选 设置 → 保留同码多词");
    }
    // It stays until the user decides: keep them, or let the next save drop them. 查看
    // lists the entries concerned, or every problem of the file when some lines are no
    // entries at all.
    QStringList actions;
    // Offered only where keeping everything would save something. For lines that are neither
    // entries nor comments it would change nothing, so they get the check button alone.
    if (!removed.isEmpty() || comments > 0)
        actions.append(QStringLiteral("cleanup_keep_button"));
    actions.append(unrecognized > 0 ? QStringLiteral("cleanup_check_button")
                                    : QStringLiteral("cleanup_view_button"));
    m_notices->setState(kCleanupState, notice, actions);
}

void CleanupNotices::reportReading(const ReadingReport& report)
{
    // Copied because the list and its double-click handler need the report long after this call.
    // An empty report is stored too and replaces that of the previous file.
    m_reading = report;
    QStringList parts;
    if (!report.skippedAsHeader.empty())
        parts.append(
            QStringLiteral("把前五行中的 %1 行当作表头略过").arg(report.skippedAsHeader.size()));
    if (!report.mergedRepeats.empty())
        parts.append(QStringLiteral("合并了 %1 行完全相同的行").arg(report.mergedRepeats.size()));
    if (parts.isEmpty()) {
        // The state may still describe the file read before, so a reading with nothing left out
        // must clear it.
        m_notices->clearState(kReadingState);
        return;
    }
    const QString notice = QStringLiteral("读取时%1").arg(parts.join(QStringLiteral("、")));
    logging::info(notice);
    m_notices->setState(kReadingState, notice, {QStringLiteral("reading_view_button")});
}

void CleanupNotices::showReadingLosses()
{
    // A dialog already made under this name is filled again. The connection is made only together
    // with a new dialog; repeating it would send rowPicked() once more for each opening.
    auto* dialog = m_window->findChild<LineListDialog*>(QStringLiteral("reading_lines"));
    if (!dialog) {
        dialog = new LineListDialog(QStringLiteral("reading_lines"),
                                    QStringLiteral("读取时没有读入的行"), m_window);
        // A repeat finds the line it was merged into.
        connect(dialog, &LineListDialog::lineChosen, this, [this](qsizetype position) {
            for (const NumberedLine& line : m_reading.mergedRepeats) {
                if (line.fileLine != position + 1)
                    continue;
                const PhraseLines& lines = m_document->lines();
                // Line numbers of the file do not give table rows once lines have been left out,
                // so the kept line is found by its text. The first equal row wins; if it has been
                // edited or removed since, no row is picked.
                for (qsizetype row = 0; row < lines.size(); ++row) {
                    if (lines[row] == line.text) {
                        Q_EMIT rowPicked(row);
                        return;
                    }
                }
            }
        });
    }
    std::vector<qsizetype> positions;
    QStringList texts;
    // Fills both lists in step, so that one index means the same line in each.
    const auto add = [&](const NumberedLine& line, const QString& why) {
        positions.push_back(line.fileLine - 1);
        texts.append(
            QStringLiteral("%1　（%2）")
                .arg(rowDisplayText(text::fromUtf8(line.text)).replace(u'\t', QStringLiteral("　")),
                     why));
    };
    for (const NumberedLine& line : m_reading.skippedAsHeader)
        add(line, QStringLiteral("表头的位置"));
    for (const NumberedLine& line : m_reading.mergedRepeats)
        add(line, QStringLiteral("与前面的行相同"));
    dialog->setLines(
        QStringLiteral(
            "行号是文件中的行号。文件的前五行是表头的位置，那里不是条目的行不读入；"
            "与前面某行完全相同的行只留第一行。双击重复的行可在列表中找到留下的那一行。"),
        positions, texts);
    dialog->show();
    dialog->raise();
}

void CleanupNotices::showLosses()
{
    auto* dialog = m_window->findChild<LineListDialog*>(QStringLiteral("cleanup_lines"));
    if (!dialog) {
        dialog = new LineListDialog(QStringLiteral("cleanup_lines"),
                                    QStringLiteral("保存时会去掉的条目"), m_window);
        connect(dialog, &LineListDialog::lineChosen, this,
                [this](qsizetype position) { Q_EMIT rowPicked(position); });
    }
    // Worked out anew at each click, so edits made since the warning are taken into account. These
    // positions are rows of the table, which is why the handler above passes them on unchanged.
    const std::vector<qsizetype> positions = linesLostBySaveCleanup(m_document->lines());
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(positions.size()));
    for (const qsizetype position : positions)
        texts.append(rowDisplayText(text::fromUtf8(m_document->lines()[position]))
                         .replace(u'	', QStringLiteral("　")));
    dialog->setLines(
        QStringLiteral("每个编码只留一行、去掉无权重的行时，Rime 会少给出下面这些条目。"
                       "双击一行可在列表中找到它；要全部保留，请点“保留它们”。"),
        positions, texts);
    dialog->show();
    dialog->raise();
}

} // namespace tovalune
