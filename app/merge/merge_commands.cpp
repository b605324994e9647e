/*
 * Carries phrases into the open table from another file and out of it into one. An import takes a
 * path, has the user review a MergeSession over it and appends the resulting lines in a single
 * document change, then emits rowsAdded with the places where they ended up. An export takes a
 * path, renders the whole table in the format its extension names and writes the bytes. Both
 * refuse the table's own file, stop silently when the file dialog is cancelled, and turn
 * exceptions raised after that into a failure message.
 */
#include "app/merge/merge_commands.h"

#include "app/dialogs/command_feedback.h"
#include "app/document/phrase_document.h"
#include "app/merge/merge_review_model.h"
#include "app/merge/merge_session.h"
#include "base/app_logging.h"
#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "base/failure.h"
#include "base/source_file.h"
#include "phrases/custom_phrase_export.h"
#include "phrases/microsoft_phrases.h"
#include "phrases/text_replacements.h"

#include <QDateTime>
#include <QFileInfo>

namespace tovalune {

MergeCommands::MergeCommands(PhraseDocument* document, CommandFeedback* feedback, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_feedback(feedback)
{
}

void MergeCommands::mergeImport(const ReviewRules& rules)
{
    const QString path = m_feedback->dialogs().getOpenFileName(
        m_feedback->dialogParent(), QStringLiteral("合并导入"),
        {QStringLiteral("短语文件 (*.txt *.yaml *.dat *.plist)"), QStringLiteral("所有文件 (*)")});
    if (path.isEmpty())
        return;
    try {
        // A table that has no file yet has nothing to be compared with, so the check is skipped.
        if (m_document->path() && paths::isSameFile(path, *m_document->path())) {
            m_feedback->message(
                MessageKind::Warning,
                QStringLiteral("这个文件就是当前打开的短语表，它的条目都已在表中。"));
            return;
        }
        // Refused at once what would never end or fill the memory (a pipe, a device, a
        // file far too large); the review reads the file on a thread of its own.
        checkSourceFile(path);
        // The session stays on the stack through the review and the adding, so the dialog can work
        // on it by reference; after a declined review it is dropped with the table untouched.
        MergeSession session(path, m_document->lines(), rules);
        if (!m_feedback->dialogs().reviewMerge(m_feedback->dialogParent(), session))
            return;
        addMergedEntries(session);
    } catch (const std::exception& failure) {
        m_feedback->failure(QStringLiteral("合并导入时出错：%1").arg(describeFailure(failure)));
    }
}

void MergeCommands::addMergedEntries(const MergeSession& session)
{
    const MergeReview& review = session.review();
    const std::vector<std::string> lines = review.linesToAdd();
    // Skipped is whatever was reviewed but gives no line: 120 rows with 45 lines to add report 75.
    // Both sizes are made signed before the subtraction.
    const qsizetype skipped =
        static_cast<qsizetype>(review.rows().size()) - static_cast<qsizetype>(lines.size());
    if (lines.empty()) {
        m_feedback->notice(QStringLiteral("合并导入：没有勾选的条目，什么也没有添加"));
        return;
    }
    // The table must still be what was read or written last, or the user decides.
    const bool changed = m_document->change(
        QStringLiteral("合并导入"),
        [&](PhraseDocument::Edit& edit) {
            // All lines go into one edit, so the import is a single change under one name.
            for (const std::string& line : lines)
                edit.append(line);
        },
        PhraseDocument::SaveWhen::Now);
    // Without a change there is neither a report nor a selection of new rows.
    if (!changed)
        return;
    showAdded(lines);
    const QString report = QStringLiteral("合并导入：添加 %1 条，跳过 %2 条，替换 %3 条")
                               .arg(countText(static_cast<qsizetype>(lines.size())),
                                    countText(skipped), countText(review.replacedEntries()));
    m_feedback->notice(report);
    logging::info(QStringLiteral("%1（%2）").arg(report, paths::shown(session.path())));
}

void MergeCommands::showAdded(const std::vector<std::string>& lines)
{
    // The save may have moved them: a line stands where the first line of its code stood.
    const std::vector<qsizetype> positions = positionsOfLines(m_document->lines(), lines);
    // Lines that cannot be found again send no signal, so a receiver never has to handle an empty
    // list.
    if (!positions.empty())
        Q_EMIT rowsAdded(positions);
}

void MergeCommands::exportPhrases()
{
    // The table's name, marked as an export, so that it is not taken for the table.
    const std::optional<QString>& table = m_document->path();
    // Only the last extension is cut: a table "custom.v2.txt" proposes "custom.v2-导出.txt", and a
    // table without a file "短语-导出.txt".
    const QString stem = table ? QFileInfo(*table).completeBaseName() : QStringLiteral("短语");
    const QString path = m_feedback->dialogs().getSaveFileName(
        m_feedback->dialogParent(), QStringLiteral("导出为"),
        {QStringLiteral("自定义短语，编码,顺序=短语 (*.txt)"),
         QStringLiteral("微软拼音/五笔 用户自定义短语 (*.dat)"),
         QStringLiteral("macOS 文本替换 (*.plist)"), QStringLiteral("所有文件 (*)")},
        QStringLiteral("txt"), QStringLiteral("%1-导出.txt").arg(stem));
    if (path.isEmpty())
        return;
    try {
        if (m_document->path() && paths::isSameFile(path, *m_document->path())) {
            m_feedback->message(
                MessageKind::Warning,
                QStringLiteral("不能导出到当前打开的短语表本身：Rime 读不了导出的格式。"));
            return;
        }
        const PhraseLines& phrases = m_document->lines();
        // The file's extension says the format; anything else gets the text format.
        const QString suffix = QFileInfo(path).suffix().toLower();
        ExportedFile file;
        if (suffix == u"dat") {
            file = renderMicrosoftPhrases(phrases,
                                          static_cast<quint32>(QDateTime::currentSecsSinceEpoch()));
        } else if (suffix == u"plist") {
            file = renderTextReplacements(phrases);
        } else {
            file = exportCustomPhrases(phrases);
        }
        // The bytes are complete before the target is touched, so a renderer that throws leaves an
        // existing file as it was.
        writeFileAtomically(path, file.bytes);
        const QString count = QString::number(file.entries);
        m_feedback->notice(QStringLiteral("已导出 %1 条短语到 %2").arg(count, paths::shown(path)));
        logging::info(QStringLiteral("导出文件：%1，共 %2 条短语").arg(paths::shown(path), count));
        if (file.leftOut.isEmpty())
            return;
        // The message box stays readable: 20 left-out phrases are all listed, while 23 give the
        // first 20 and a line saying that 3 more follow.
        constexpr qsizetype kListed = 20;
        QStringList shown = file.leftOut.mid(0, kListed);
        if (file.leftOut.size() > kListed)
            shown.append(
                QStringLiteral("……另有 %1 条").arg(QString::number(file.leftOut.size() - kListed)));
        // All four values go through one `arg` call, which substitutes in a single pass, so a "%1"
        // inside a path or a phrase stays as written.
        m_feedback->message(
            MessageKind::Warning,
            QStringLiteral("已导出 %1 条短语到 %2。\n这种格式放不下以下 %3 条，没有导出：\n%4")
                .arg(count, paths::shown(path), QString::number(file.leftOut.size()),
                     shown.join(u'\n')));
    } catch (const std::exception& failure) {
        m_feedback->failure(QStringLiteral("导出文件时出错：%1").arg(describeFailure(failure)));
    }
}

} // namespace tovalune
