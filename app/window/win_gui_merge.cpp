// Bringing phrases in and taking them out: 文件 → 合并导入… reviews what another table,
// another input method's custom phrases or user-defined phrases, macOS's text
// replacements or a word list would add, and adds the entries the user ticks; 文件 →
// 导出为… writes the table in the "code,order=text" format, as Microsoft's user-defined
// phrase file or as macOS text replacements.

#include "app/merge/merge_session.h"
#include "app/window/win_gui.h"
#include "base/app_logging.h"
#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "base/failure.h"
#include "base/source_file.h"
#include "base/unicode_text.h"
#include "editor/format_text.h"
#include "phrases/custom_phrase_export.h"
#include "phrases/microsoft_phrases.h"
#include "phrases/text_replacements.h"
#include "wubi/standard_code.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

namespace tovalune {

namespace {

} // namespace

ReviewRules WinGUI::merge_rules() const
{
    ReviewRules rules;
    rules.mode = cleanup_mode();
    rules.defaultWeight = QString(kDefaultWeight).toInt();
    rules.codeFor = [this](QStringView text, QString& why) -> std::optional<QString> {
        const StandardCode standard = standardWordCode(text, wubi_dict.codes());
        if (!standard.code)
            why = QStringLiteral("「%1」不在五笔码表中").arg(text::fromCodePoint(standard.missing));
        return standard.code;
    };
    const int mode = format_mode();
    rules.formatLines = [mode](QStringView text) { return tovalune::format_text(text, mode); };
    return rules;
}

void WinGUI::merge_import()
{
    const QString path = m_dialogs->getOpenFileName(
        dialog_parent(),
        {QStringLiteral("短语文件 (*.txt *.yaml *.dat *.plist)"), QStringLiteral("所有文件 (*)")});
    if (path.isEmpty())
        return;
    try {
        if (current_file && paths::isSameFile(path, *current_file)) {
            show_message(MessageKind::Warning,
                         QStringLiteral("这个文件就是当前打开的短语表，它的条目都已在表中。"));
            return;
        }
        // Refused at once what would never end or fill the memory (a pipe, a device, a
        // file far too large); the review reads the file on a thread of its own.
        checkSourceFile(path);
        MergeSession session(path, phrases, merge_rules());
        if (!m_dialogs->reviewMerge(dialog_parent(), session))
            return;
        add_merged_entries(session);
    } catch (const std::exception& failure) {
        report_command_failure(QStringLiteral("合并导入时出错：%1").arg(describeFailure(failure)));
    }
}

void WinGUI::add_merged_entries(const MergeSession& session)
{
    const MergeReview& review = session.review();
    const std::vector<std::string> lines = review.linesToAdd();
    const qsizetype skipped =
        static_cast<qsizetype>(review.rows().size()) - static_cast<qsizetype>(lines.size());
    if (lines.empty()) {
        show_notice(QStringLiteral("合并导入：没有勾选的条目，什么也没有添加"));
        return;
    }
    // The table must still be what was read or written last, or the user decides.
    const bool changed = m_document->change(
        QStringLiteral("合并导入"),
        [&](PhraseDocument::Edit& edit) {
            for (const std::string& line : lines)
                edit.append(line);
            update_listbox();
        },
        PhraseDocument::SaveWhen::Now);
    if (!changed)
        return;
    const qsizetype replaced = review.replacedEntries();
    const QString report = QStringLiteral("合并导入：添加 %1 条，跳过 %2 条，替换 %3 条")
                               .arg(QString::number(static_cast<qsizetype>(lines.size())),
                                    QString::number(skipped), QString::number(replaced));
    show_notice(report);
    logging::info(QStringLiteral("%1（%2）").arg(report, session.path()));
}

void WinGUI::export_phrases()
{
    const QString path = m_dialogs->getSaveFileName(
        dialog_parent(),
        {QStringLiteral("自定义短语，编码,顺序=短语 (*.txt)"),
         QStringLiteral("微软拼音/五笔 用户自定义短语 (*.dat)"),
         QStringLiteral("macOS 文本替换 (*.plist)"), QStringLiteral("所有文件 (*)")},
        QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    try {
        if (current_file && paths::isSameFile(path, *current_file)) {
            show_message(MessageKind::Warning,
                         QStringLiteral("不能导出到当前打开的短语表本身：Rime 读不了导出的格式。"));
            return;
        }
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
        writeFileAtomically(path, file.bytes);
        const QString count = QString::number(file.entries);
        show_notice(QStringLiteral("已导出 %1 条短语到 %2").arg(count, path));
        logging::info(QStringLiteral("导出文件：%1，共 %2 条短语").arg(path, count));
        if (!file.leftOut.isEmpty()) {
            constexpr qsizetype kListed = 20;
            QStringList shown = file.leftOut.mid(0, kListed);
            if (file.leftOut.size() > kListed)
                shown.append(QStringLiteral("……另有 %1 条")
                                 .arg(QString::number(file.leftOut.size() - kListed)));
            show_message(
                MessageKind::Warning,
                QStringLiteral("已导出 %1 条短语到 %2。\n这种格式放不下以下 %3 条，没有导出：\n%4")
                    .arg(count, path, QString::number(file.leftOut.size()), shown.join(u'\n')));
        }
    } catch (const std::exception& failure) {
        report_command_failure(QStringLiteral("导出文件时出错：%1").arg(describeFailure(failure)));
    }
}

} // namespace tovalune
