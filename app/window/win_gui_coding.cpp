// The five coding buttons and "添加本条所有键码".

#include "app/editor/editor_pane.h"
#include "app/window/win_gui.h"
#include "base/app_logging.h"
#include "base/failure.h"
#include "base/unicode_text.h"
#include "phrases/phrase_line.h"
#include "wubi/coding_rules.h"

#include <QLabel>

namespace tovalune {

// Turns the editor's text into codes, by one coding rule or by all of them in turn.
// apply_coding_rule is the step they share: a rule that succeeds fills the code and weight boxes
// and returns the code, while one that stops shows a message and returns nullopt. The
// auto_recognize methods each run it with one fixed entry of kCodingRules. add_all_codes runs it
// for each rule the text is long enough for, takes each code back out of the editor, and puts the
// gathered lines into the table as one change that is saved at once.
std::optional<QString> WinGUI::apply_coding_rule(const CodingRule& rule)
{
    try {
        const CodingResult result = applyCodingRule(rule, m_editor->text(), wubi_dict.codes());
        // Which fields of the result are read depends on stop: character for MissingCharacter and
        // EmptyFirstKey, code only for None.
        switch (result.stop) {
        case CodingStop::EmptyText:
            show_message(MessageKind::Warning, QStringLiteral("请先输入文本内容！"));
            return std::nullopt;
        case CodingStop::TooFewCharacters:
            show_message(MessageKind::Warning, QString::fromUtf16(rule.tooFewWarning));
            return std::nullopt;
        case CodingStop::MissingCharacter:
            show_message(MessageKind::Warning, QStringLiteral("未找到字符 '%1' 的五笔编码！")
                                                   .arg(text::fromCodePoint(result.character)));
            return std::nullopt;
        case CodingStop::EmptyFirstKey:
            show_message(
                MessageKind::Error,
                QStringLiteral("自动识别失败：%1").arg(emptyFirstKeyDescription(result.character)));
            return std::nullopt;
        case CodingStop::None:
            break;
        }
        // Reached only when the rule has run through, so a rule that stops leaves the code and
        // weight boxes as they were.
        m_editor->setCode(result.code);
        m_editor->setWeight(kDefaultWeight);
        return result.code;
    } catch (const std::exception& failure) {
        // An exception ends as a message and nullopt, like any other stop, so the loop in
        // add_all_codes goes on with the next rule.
        show_message(MessageKind::Error,
                     QStringLiteral("自动识别失败：%1").arg(describeFailure(failure)));
        return std::nullopt;
    }
}

// The index is a position in kCodingRules: reordering that table changes what this method and the
// four below run.
std::optional<QString> WinGUI::auto_recognize_2chars()
{
    return apply_coding_rule(kCodingRules[0]);
}

std::optional<QString> WinGUI::auto_recognize_3chars()
{
    return apply_coding_rule(kCodingRules[1]);
}

std::optional<QString> WinGUI::auto_recognize_4chars_first()
{
    return apply_coding_rule(kCodingRules[2]);
}

std::optional<QString> WinGUI::auto_recognize_4chars()
{
    return apply_coding_rule(kCodingRules[3]);
}

std::optional<QString> WinGUI::auto_recognize_123chars()
{
    return apply_coding_rule(kCodingRules[4]);
}

void WinGUI::add_all_codes()
{
    try {
        const QString typed = text::trimmed(m_editor->text()).toString();
        if (typed.isEmpty()) {
            show_message(MessageKind::Warning, QStringLiteral("请先输入文本内容！"));
            return;
        }
        const QString formatted = format_text(typed);
        const std::string textField = text::toUtf8(formatted);
        // Counted in code points, so a character stored as two UTF-16 units counts once. The count
        // is of the trimmed text before formatting.
        const qsizetype length = text::codePointCount(typed);
        int added = 0;
        std::vector<std::string> addedLines;
        for (const CodingRule& rule : kCodingRules) {
            // Skipped without a word: a text of three characters passes over a rule whose minimum
            // is four, instead of raising its warning.
            if (length < rule.minimumTextLength)
                continue;
            // The rule has already shown its own message; the others may still give a code.
            if (!apply_coding_rule(rule))
                continue;
            // The code just written to the box is read back and trimmed, so the stored line has no
            // blanks around it.
            const QString code = text::trimmed(m_editor->code()).toString();
            if (code.isEmpty())
                continue;
            if (formatted.isEmpty()) {
                // A line with an empty text would be dropped by the save right after:
                // refuse before it is added, and keep the editor for the user to mend.
                update_listbox();
                show_message(MessageKind::Error, empty_after_formatting_message());
                show_status(false);
                return;
            }
            // The first line is about to change the table: the file must still be what
            // was read or written last, or the user decides.
            if (added == 0 && !check_file_unchanged())
                return;
            addedLines.push_back(
                makePhraseLine(textField, text::toUtf8(code), kDefaultWeight.latin1()));
            ++added;
        }
        // Either the text was too short for each rule, or those that ran gave no code.
        if (added == 0) {
            show_message(MessageKind::Warning, QStringLiteral("没有可添加的编码！"));
            show_status(false);
            return;
        }
        // The callback holds locals by reference, so it has to run before change returns.
        // Gathering the lines first makes all the codes one named step.
        const bool changed = m_document->change(
            QStringLiteral("添加所有键码"),
            [&](PhraseDocument::Edit& edit) {
                for (const std::string& line : addedLines)
                    edit.append(line);
                update_listbox();
                m_countLabel->setText(
                    QStringLiteral("共 %1 条短语 - 添加了 %2 种编码")
                        .arg(QString::number(phrases.size()), QString::number(added)));
                show_status(true);
            },
            PhraseDocument::SaveWhen::Now);
        // Without a change the editor keeps its content and nothing is announced, so the command
        // can be given again.
        if (!changed)
            return;
        clear_editor();
        show_added(formatted, addedLines);
        logging::info(
            QStringLiteral("为文本 '%1' 添加了 %2 种编码").arg(typed, QString::number(added)));
    } catch (const std::exception& failure) {
        report_command_failure(
            QStringLiteral("添加所有编码失败：%1").arg(describeFailure(failure)));
    }
}

} // namespace tovalune
