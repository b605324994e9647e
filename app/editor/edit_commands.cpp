#include "app/editor/edit_commands.h"

#include "app/dialogs/command_feedback.h"
#include "app/document/phrase_document.h"
#include "app/editor/code_preview_line.h"
#include "app/editor/editor_pane.h"
#include "app/settings/app_settings.h"
#include "app/widgets/row_delegate.h"
#include "base/app_logging.h"
#include "base/failure.h"
#include "base/unicode_text.h"
#include "editor/format_text.h"
#include "wubi/coding_rules.h"
#include "wubi/wubi_dictionary.h"

#include <algorithm>

namespace tovalune {

namespace {

QString boxText(const QString& content)
{
    return text::trimmed(content).toString();
}

// A TAB would add fields to the stored line and a line break would split it in two.
bool breaksPhraseLine(const QString& field)
{
    return field.contains(u'\t') || field.contains(u'\n') || field.contains(u'\r');
}

} // namespace

EditCommands::EditCommands(PhraseDocument* document, EditorPane* editor, CodePreviewLine* preview,
                           const WubiDictionary* wubi, AppSettings* settings,
                           CommandFeedback* feedback, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_editor(editor)
    , m_preview(preview)
    , m_wubi(wubi)
    , m_settings(settings)
    , m_feedback(feedback)
{
    // Every change of the editor or the table comes to the preview: the edit mark follows
    // it.
    connect(preview, &CodePreviewLine::updating, this, &EditCommands::showEditedRow);
}

void EditCommands::showEditedRow()
{
    const PhraseLines& lines = m_document->lines();
    if (const std::optional<qsizetype> edited = m_document->editIndex();
        edited && *edited < lines.size()) {
        m_editor->showEditedRow(*edited,
                                rowDisplayText(text::trimmed(lines.toQString(*edited)).toString()));
    } else {
        m_editor->showEditedRow(std::nullopt);
    }
}

QString EditCommands::emptyAfterFormattingMessage()
{
    return QStringLiteral("格式化后的文本内容为空，请检查文本内容或格式化方案！");
}

QString EditCommands::formatText(const QString& text) const
{
    return format_text(text, m_editor->formatMode());
}

void EditCommands::changeFormatMode()
{
    m_editor->applyClickedFormatMode();
    m_preview->schedule();
    logging::info(QStringLiteral("切换格式化方案为: %1").arg(m_editor->formatMode()));
    m_settings->setFormatMode(m_editor->formatMode());
}

void EditCommands::loadRow(qsizetype row)
{
    const PhraseLines& lines = m_document->lines();
    if (row >= lines.size())
        return;
    Q_EMIT rowSelected(row, true);
    const QString line = text::trimmed(lines.toQString(row)).toString();
    clearEditor();
    m_document->setEditIndex(row);
    const QList<QStringView> fields = text::splitAtTab(line);
    if (fields.size() < 2)
        return;
    m_editor->setFields(fields[0].toString(), fields[1].toString(),
                        fields.size() >= 3 ? std::optional(text::trimmed(fields[2]).toString())
                                           : std::nullopt);
}

void EditCommands::fillEditorFromRow(qsizetype row, bool withCode)
{
    const PhraseLines& lines = m_document->lines();
    const QString stored = lines.toQString(row);
    const QList<QStringView> fields = text::splitAtTab(text::trimmed(stored));
    // Keeping every entry, "text\tcode" is an entry like any other; its weight box stays
    // empty and a confirm gives it the default weight.
    const bool isEntry = fields.size() == 3 ||
                         (fields.size() == 2 && keptFields(lines[row], m_document->cleanupMode()));
    if (!isEntry) {
        m_editor->setFields(stored);
        m_feedback->message(MessageKind::Error, QStringLiteral("短语格式不正确！"));
        return;
    }
    m_editor->setFields(fields[0].toString(),
                        withCode ? std::optional(fields[1].toString()) : std::nullopt,
                        fields.size() == 3 ? std::optional(fields[2].toString()) : std::nullopt);
}

void EditCommands::editRow(qsizetype row)
{
    if (row >= m_document->lines().size())
        return;
    clearEditor();
    m_document->setEditIndex(row);
    fillEditorFromRow(row, true);
}

void EditCommands::copyRow(qsizetype row)
{
    if (row >= m_document->lines().size())
        return;
    clearEditor();
    fillEditorFromRow(row, false);
}

void EditCommands::deleteRow(qsizetype row)
{
    if (row >= m_document->lines().size())
        return;
    const QString line = text::trimmed(m_document->lines().toQString(row)).toString();
    // A deletion reaches the file with the next save.
    m_document->change(
        QStringLiteral("删除"), [row](PhraseDocument::Edit& edit) { edit.removeAt(row); },
        PhraseDocument::SaveWhen::Later);
    logging::info(QStringLiteral("删除短语：%1").arg(line));
    m_feedback->notice(QStringLiteral("已删除，下次保存时写入文件"));
}

void EditCommands::confirm()
{
    try {
        QString text = boxText(m_editor->text());
        const QString code = boxText(m_editor->code());
        QString weight = boxText(m_editor->weight());
        if (text.isEmpty() || code.isEmpty()) {
            m_feedback->message(MessageKind::Error, QStringLiteral("文本内容和输入码不能为空！"));
            return;
        }
        if (breaksPhraseLine(code)) {
            m_feedback->message(MessageKind::Error,
                                QStringLiteral("输入码中不能含有制表符或换行符！"));
            return;
        }
        if (breaksPhraseLine(weight)) {
            m_feedback->message(MessageKind::Error,
                                QStringLiteral("权重中不能含有制表符或换行符！"));
            return;
        }
        text = formatText(text);
        if (text.isEmpty()) {
            m_feedback->message(MessageKind::Error, emptyAfterFormattingMessage());
            return;
        }
        if (weight.isEmpty())
            weight = kDefaultWeight;
        const std::string line =
            makePhraseLine(text.toStdString(), code.toStdString(), weight.toStdString());
        const std::optional<qsizetype> edited = m_document->editIndex();
        const bool changing = edited && *edited < m_document->lines().size();
        // The file on disk is checked before the table changes, so that a reload leaves
        // the boxes to confirm again on the new table.
        const bool changed = m_document->change(
            changing ? QStringLiteral("修改") : QStringLiteral("添加"),
            [&](PhraseDocument::Edit& edit) {
                m_document->setEditIndex(std::nullopt);
                if (changing) {
                    edit.replace(*edited, line);
                    Q_EMIT rowSelected(*edited, false);
                    Q_EMIT outcome(QStringLiteral("修改成功"));
                } else {
                    edit.append(line);
                    Q_EMIT outcome(QStringLiteral("添加成功"));
                }
                m_feedback->mark(true);
                logging::info(QStringLiteral("%1短语：%2 -> %3 (权重：%4)")
                                  .arg(changing ? QStringLiteral("修改") : QStringLiteral("添加"),
                                       text, code, weight));
                m_editor->clear();
            },
            PhraseDocument::SaveWhen::Now);
        if (!changed)
            return;
        if (changing)
            showChanged(line, *edited);
        else
            showAdded(text, {line});
    } catch (const std::exception& failure) {
        m_feedback->failure(QStringLiteral("操作失败：%1").arg(describeFailure(failure)));
    }
}

void EditCommands::clearEditor()
{
    m_editor->clear();
    m_document->setEditIndex(std::nullopt);
}

void EditCommands::showChanged(const std::string& line, qsizetype row)
{
    // The save may have moved it (a line stands where the first line of its code stood):
    // the user keeps the place of the entry just changed.
    if (const qsizetype position = positionOf(line, row); position >= 0)
        Q_EMIT rowSelected(position, true);
}

void EditCommands::showAdded(const QString& text, const std::vector<std::string>& lines)
{
    // The save may have moved them (a line stands where the first line of its code stood);
    // where it did not, they are the last lines.
    const qsizetype appendedAt = m_document->lines().size() - static_cast<qsizetype>(lines.size());
    std::vector<qsizetype> positions;
    QStringList codes;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (const qsizetype position = positionOf(line, appendedAt + static_cast<qsizetype>(k));
            position >= 0)
            positions.push_back(position);
        if (const std::optional<PhraseFields> fields = wellFormedFields(line))
            codes.append(text::fromUtf8(fields->code));
    }
    if (positions.empty())
        return;
    std::sort(positions.begin(), positions.end());
    Q_EMIT rowsAdded(positions);
    // A save that failed was said in its box; the notice does not claim the file has it.
    m_feedback->notice(
        QStringLiteral("已添加 %1 条：%2（%3）%4")
            .arg(QString::number(positions.size()), rowDisplayText(text),
                 codes.join(QStringLiteral("、")),
                 m_document->isSavedOrSaving() ? QString() : QStringLiteral("，尚未保存")));
}

qsizetype EditCommands::positionOf(std::string_view line, qsizetype likely) const
{
    const PhraseLines& table = m_document->lines();
    // After the save's clean-up no line stands twice (one per code, or per text and code),
    // so a line found where it was put is its only place.
    if (m_document->isSavedOrSaving() && likely >= 0 && likely < table.size() &&
        table[likely] == line)
        return likely;
    for (qsizetype i = 0; i < table.size(); ++i) {
        if (table[i] == line)
            return i;
    }
    return -1;
}

std::optional<QString> EditCommands::applyCodingRule(const CodingRule& rule)
{
    try {
        const CodingResult result =
            tovalune::applyCodingRule(rule, m_editor->text(), m_wubi->codes());
        switch (result.stop) {
        case CodingStop::EmptyText:
            m_feedback->message(MessageKind::Warning, QStringLiteral("请先输入文本内容！"));
            return std::nullopt;
        case CodingStop::TooFewCharacters:
            m_feedback->message(MessageKind::Warning, QString::fromUtf16(rule.tooFewWarning));
            return std::nullopt;
        case CodingStop::MissingCharacter:
            m_feedback->message(MessageKind::Warning,
                                QStringLiteral("未找到字符 '%1' 的五笔编码！")
                                    .arg(text::fromCodePoint(result.character)));
            return std::nullopt;
        case CodingStop::EmptyFirstKey:
            m_feedback->message(
                MessageKind::Error,
                QStringLiteral("自动识别失败：%1").arg(emptyFirstKeyDescription(result.character)));
            return std::nullopt;
        case CodingStop::None:
            break;
        }
        m_editor->setCode(result.code);
        m_editor->setWeight(kDefaultWeight);
        return result.code;
    } catch (const std::exception& failure) {
        m_feedback->message(MessageKind::Error,
                            QStringLiteral("自动识别失败：%1").arg(describeFailure(failure)));
        return std::nullopt;
    }
}

void EditCommands::addAllCodes()
{
    try {
        const QString typed = text::trimmed(m_editor->text()).toString();
        if (typed.isEmpty()) {
            m_feedback->message(MessageKind::Warning, QStringLiteral("请先输入文本内容！"));
            return;
        }
        const QString formatted = formatText(typed);
        const std::string textField = text::toUtf8(formatted);
        const qsizetype length = text::codePointCount(typed);
        std::vector<std::string> addedLines;
        for (const CodingRule& rule : kCodingRules) {
            if (length < rule.minimumTextLength)
                continue;
            // Each rule's result is read from its own return, not from the code box.
            const std::optional<QString> code = applyCodingRule(rule);
            if (!code || text::trimmed(*code).isEmpty())
                continue;
            if (formatted.isEmpty()) {
                // A line with an empty text would be dropped by the save right after:
                // refuse before it is added, and keep the editor for the user to mend.
                m_feedback->message(MessageKind::Error, emptyAfterFormattingMessage());
                m_feedback->mark(false);
                return;
            }
            // The first line is about to change the table: the file must still be what
            // was read or written last, or the user decides.
            if (addedLines.empty() && !m_document->checkUnchanged())
                return;
            addedLines.push_back(makePhraseLine(textField, text::toUtf8(text::trimmed(*code)),
                                                kDefaultWeight.latin1()));
        }
        if (addedLines.empty()) {
            m_feedback->message(MessageKind::Warning, QStringLiteral("没有可添加的编码！"));
            m_feedback->mark(false);
            return;
        }
        const qsizetype added = static_cast<qsizetype>(addedLines.size());
        const bool changed = m_document->change(
            QStringLiteral("添加所有键码"),
            [&](PhraseDocument::Edit& edit) {
                for (const std::string& line : addedLines)
                    edit.append(line);
                Q_EMIT outcome(QStringLiteral("添加了 %1 种编码").arg(added));
                m_feedback->mark(true);
            },
            PhraseDocument::SaveWhen::Now);
        if (!changed)
            return;
        clearEditor();
        showAdded(formatted, addedLines);
        logging::info(
            QStringLiteral("为文本 '%1' 添加了 %2 种编码").arg(typed, QString::number(added)));
    } catch (const std::exception& failure) {
        m_feedback->failure(QStringLiteral("添加所有编码失败：%1").arg(describeFailure(failure)));
    }
}

} // namespace tovalune
