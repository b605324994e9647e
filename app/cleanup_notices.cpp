/*
 * Tells the user, in one notice, what a save will drop from the phrase table or what a write has
 * just dropped. warnAboutLosses looks ahead at the document's lines and speaks once per file;
 * reportRemoved compares the table before a write with the one now and offers the backup. Both
 * work under the same state, so a new notice replaces the old one, and m_backup has to change
 * together with it.
 */
#include "app/cleanup_notices.h"

#include "app/line_list_dialog.h"
#include "app/row_delegate.h"
#include "app/status_notices.h"
#include "base/app_logging.h"
#include "base/unicode_text.h"
#include "phrases/entry_comparison.h"
#include "phrases/phrase_check.h"

#include <QFileInfo>

namespace tovalune {

namespace {

const QString kCleanupState = QStringLiteral("cleanup");

} // namespace

CleanupNotices::CleanupNotices(const PhraseDocument* document, StatusNotices* notices, Host host,
                               QWidget* window)
    : QObject(window)
    , m_document(document)
    , m_notices(notices)
    , m_host(std::move(host))
    , m_window(window)
{
    // The buttons are registered once, and each notice names the ones it wants by object name.
    // Three of them read 查看, so the text could not tell them apart.
    m_notices->addStateAction(kCleanupState,
                              {QStringLiteral("保留它们"), QStringLiteral("cleanup_keep_button"),
                               [this] { m_host.keepAll(); }});
    m_notices->addStateAction(
        kCleanupState,
        {QStringLiteral("查看"), QStringLiteral("cleanup_view_button"), [this] { showLosses(); }});
    m_notices->addStateAction(kCleanupState,
                              {QStringLiteral("查看"), QStringLiteral("cleanup_check_button"),
                               [this] { m_host.checkTable(); }});
    m_notices->addStateAction(kCleanupState, {QStringLiteral("查看"),
                                              QStringLiteral("cleanup_unrecognized_button"),
                                              [this] { m_host.showUnrecognized(); }});
    m_notices->addStateAction(
        kCleanupState, {QStringLiteral("恢复"), QStringLiteral("cleanup_restore_button"), [this] {
                            // Read at the click and not when the button is registered, so it is
                            // the backup of the notice on show; without one the click does
                            // nothing.
                            if (m_backup)
                                m_host.restore(*m_backup);
                        }});
}

void CleanupNotices::keepAllTurnedOn()
{
    // Nothing is dropped any more: the reading's warning has been answered.
    m_notices->clearState(kCleanupState);
    m_backup.reset();
}

void CleanupNotices::forgetFile(const QString& path)
{
    // Must build the same key as warnAboutLosses: the absolute path, so that a relative spelling
    // finds the entry too. The next reading of the file may then warn again.
    m_filesWarned.remove(QFileInfo(path).absoluteFilePath());
}

void CleanupNotices::reportRemoved(std::optional<PhraseDocument::CleanupBaseline> cleanup,
                                   const std::optional<QString>& backup)
{
    // Without a baseline nothing was cleaned up, and a warning from the reading stays on show.
    if (!cleanup)
        return;
    const PhraseDocument::CleanupBaseline baseline = std::move(*cleanup);
    // What a reading said about these entries no longer holds once a write is done.
    m_notices->clearState(kCleanupState);
    m_backup.reset();
    // The document must already hold the lines as written, since they are the other side of both
    // comparisons. Unrecognised lines are counted only when the table became shorter: 10 lines
    // before and 10 now give 0, whatever they hold.
    const RemovedEntries removed = removedEntries(baseline.before, m_document->lines());
    // Lines that were no entries at all: counted, and listed by 查看 as the backup holds
    // them.
    const qsizetype unrecognized =
        baseline.before.size() > m_document->lines().size()
            ? countUnrecognizedLines(baseline.before, m_host.cleanupMode())
            : 0;
    if (removed.isEmpty() && unrecognized == 0)
        return;
    QString details = describeRemovedEntries(removed);
    if (unrecognized > 0) {
        // Handed over before the notice is set, because the notice's 查看 button asks the host for
        // these lines.
        m_host.rememberUnrecognized(baseline.before, backup);
        details += QStringLiteral("%1未能识别 %2 行")
                       .arg(details.isEmpty() ? QString() : QStringLiteral("、"))
                       .arg(unrecognized);
    }
    m_backup = backup;
    QStringList actions;
    if (backup)
        actions.append(QStringLiteral("cleanup_restore_button"));
    if (unrecognized > 0)
        actions.append(QStringLiteral("cleanup_unrecognized_button"));
    // The arg call with several strings fills all places in one pass, so a percent sign inside the
    // details is not taken for a placeholder.
    m_notices->setState(kCleanupState,
                        QStringLiteral("%1%2%3").arg(baseline.during, details,
                                                     backup ? QStringLiteral("（已备份）")
                                                            : QStringLiteral("（未备份）")),
                        actions);
    logging::info(QStringLiteral("%1%2，备份：%3")
                      .arg(baseline.during, details, backup.value_or(QStringLiteral("无"))));
}

void CleanupNotices::warnAboutLosses(const QString& path)
{
    // Cleared before the check for an earlier warning, so that a file already warned about does
    // not keep the notice of the file before it.
    m_notices->clearState(kCleanupState);
    m_backup.reset();
    const QString key = QFileInfo(path).absoluteFilePath();
    if (m_filesWarned.contains(key))
        return;
    const qsizetype unrecognized =
        countUnrecognizedLines(m_document->lines(), m_host.cleanupMode());
    // When all entries are kept a save takes none away, and only unrecognised lines can still call
    // for a warning.
    const RemovedEntries removed = m_host.cleanupMode() == CleanupMode::KeepAllEntries
                                       ? RemovedEntries()
                                       : removedBySaveCleanup(m_document->lines());
    if (removed.isEmpty() && unrecognized == 0)
        return;
    // Remembered only when there is something to warn about: a file without losses now can still
    // be warned about after a later reading.
    m_filesWarned.insert(key);
    const QString lines = QStringLiteral("%1 行未能识别").arg(unrecognized);
    QString notice;
    // With 3 unrecognised lines and 2 entries the text begins 此文件有 3 行未能识别、2 条; without
    // unrecognised lines that part and its 、 are left out.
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
    // Keeping everything is offered for lost entries only; unrecognised lines are counted and
    // warned about in that mode as well.
    if (!removed.isEmpty())
        actions.append(QStringLiteral("cleanup_keep_button"));
    actions.append(unrecognized > 0 ? QStringLiteral("cleanup_check_button")
                                    : QStringLiteral("cleanup_view_button"));
    m_notices->setState(kCleanupState, notice, actions);
}

void CleanupNotices::showLosses()
{
    // The dialog is found again by its object name, so the window has one at most and lineChosen
    // is connected once.
    auto* dialog = m_window->findChild<LineListDialog*>(QStringLiteral("cleanup_lines"));
    if (!dialog) {
        dialog = new LineListDialog(QStringLiteral("cleanup_lines"),
                                    QStringLiteral("保存时会去掉的条目"), m_window);
        connect(dialog, &LineListDialog::lineChosen, this,
                [this](qsizetype position) { m_host.selectRow(position); });
    }
    // Worked out from the table at the click, which may have been edited since the notice
    // appeared.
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
    // show brings back a hidden dialog; raise is for one that is already open behind another
    // window.
    dialog->show();
    dialog->raise();
}

} // namespace tovalune
