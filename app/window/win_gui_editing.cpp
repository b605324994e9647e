// The editing workflow: loading a row into the editor, confirming, copying, deleting,
// the weight auto-fill, and the format mode.

#include "app/editor/editor_pane.h"
#include "app/list/numbered_list.h"
#include "app/widgets/row_delegate.h"
#include "app/window/main_menus.h"
#include "app/window/win_gui.h"
#include "base/app_logging.h"
#include "base/failure.h"
#include "base/unicode_text.h"
#include "editor/format_text.h"
#include "phrases/phrase_line.h"

#include <QLabel>
#include <QMenu>
#include <QTableView>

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

QString WinGUI::empty_after_formatting_message()
{
    return QStringLiteral("格式化后的文本内容为空，请检查文本内容或格式化方案！");
}

QString WinGUI::format_text(const QString& text) const
{
    return tovalune::format_text(text, m_editor->formatMode());
}

void WinGUI::change_format_mode()
{
    m_editor->applyClickedFormatMode();
    schedule_code_preview();
    logging::info(QStringLiteral("切换格式化方案为: %1").arg(m_editor->formatMode()));
    save_format_mode();
}

void WinGUI::on_double_click()
{
    const std::optional<qsizetype> row = selected_row();
    if (!row || *row >= phrases.size())
        return;
    select_row(*row, true);
    const QString line = text::trimmed(phrases.toQString(*row)).toString();
    clear_editor();
    m_document->setEditIndex(*row);
    const QList<QStringView> fields = text::splitAtTab(line);
    if (fields.size() < 2)
        return;
    m_editor->setFields(fields[0].toString(), fields[1].toString(),
                        fields.size() >= 3 ? std::optional(text::trimmed(fields[2]).toString())
                                           : std::nullopt);
}

void WinGUI::show_context_menu(const QPoint& viewportPosition)
{
    // Opening the menu is a convenience: whatever goes wrong here is passed over.
    try {
        const std::optional<qsizetype> row = m_numberedList->positionNearest(viewportPosition.y());
        if (!row)
            return;
        select_row(*row, false);
        m_menus->contextMenu->popup(
            m_numberedList->phraseView()->viewport()->mapToGlobal(viewportPosition));
    } catch (...) {
    }
}

// "编辑" and "复制" take the fields of a well-formed line; any other line goes into the
// text box as stored, line end included, for the user to mend.
void WinGUI::fill_editor_from_row(qsizetype row, bool withCode)
{
    const QString stored = phrases.toQString(row);
    const QList<QStringView> fields = text::splitAtTab(text::trimmed(stored));
    // Keeping every entry, "text\tcode" is an entry like any other; its weight box stays
    // empty and a confirm gives it the default weight.
    const bool isEntry =
        fields.size() == 3 || (fields.size() == 2 && keptFields(phrases[row], cleanup_mode()));
    if (!isEntry) {
        m_editor->setFields(stored);
        show_message(MessageKind::Error, QStringLiteral("短语格式不正确！"));
        return;
    }
    m_editor->setFields(fields[0].toString(),
                        withCode ? std::optional(fields[1].toString()) : std::nullopt,
                        fields.size() == 3 ? std::optional(fields[2].toString()) : std::nullopt);
}

void WinGUI::edit_phrase()
{
    const std::optional<qsizetype> row = selected_row();
    if (!row || *row >= phrases.size())
        return;
    clear_editor();
    m_document->setEditIndex(*row);
    fill_editor_from_row(*row, true);
}

void WinGUI::copy_phrase()
{
    const std::optional<qsizetype> row = selected_row();
    if (!row || *row >= phrases.size())
        return;
    clear_editor();
    fill_editor_from_row(*row, false);
}

void WinGUI::delete_phrase()
{
    const std::optional<qsizetype> row = selected_row();
    if (!row || *row >= phrases.size())
        return;
    const QString line = text::trimmed(phrases.toQString(*row)).toString();
    // A deletion reaches the file with the next save.
    m_document->change(
        QStringLiteral("删除"), [row = *row](PhraseDocument::Edit& edit) { edit.removeAt(row); },
        PhraseDocument::SaveWhen::Later);
    update_listbox();
    logging::info(QStringLiteral("删除短语：%1").arg(line));
    show_notice(QStringLiteral("已删除，下次保存时写入文件"));
}

void WinGUI::check_auto_fill_weight()
{
    m_editor->autoFillWeight();
}

void WinGUI::confirm_edit()
{
    try {
        QString text = boxText(m_editor->text());
        const QString code = boxText(m_editor->code());
        QString weight = boxText(m_editor->weight());
        if (text.isEmpty() || code.isEmpty()) {
            show_message(MessageKind::Error, QStringLiteral("文本内容和输入码不能为空！"));
            return;
        }
        if (breaksPhraseLine(code)) {
            show_message(MessageKind::Error, QStringLiteral("输入码中不能含有制表符或换行符！"));
            return;
        }
        if (breaksPhraseLine(weight)) {
            show_message(MessageKind::Error, QStringLiteral("权重中不能含有制表符或换行符！"));
            return;
        }
        text = format_text(text);
        if (text.isEmpty()) {
            show_message(MessageKind::Error, empty_after_formatting_message());
            return;
        }
        if (weight.isEmpty())
            weight = kDefaultWeight;
        const std::string line =
            makePhraseLine(text.toStdString(), code.toStdString(), weight.toStdString());
        const std::optional<qsizetype> edited = m_document->editIndex();
        const bool changing = edited && *edited < phrases.size();
        // The file on disk is checked before the table changes, so that a reload leaves
        // the boxes to confirm again on the new table.
        const bool changed = m_document->change(
            changing ? QStringLiteral("修改") : QStringLiteral("添加"),
            [&](PhraseDocument::Edit& edit) {
                if (changing) {
                    const qsizetype row = *edited;
                    edit.replace(row, line);
                    m_numberedList->lineChanged(row);
                    select_row(row, false);
                    m_document->setEditIndex(std::nullopt);
                    m_countLabel->setText(
                        QStringLiteral("共 %1 条短语 - 修改成功").arg(phrases.size()));
                    show_status(true);
                    logging::info(
                        QStringLiteral("修改短语：%1 -> %2 (权重：%3)").arg(text, code, weight));
                } else {
                    m_document->setEditIndex(std::nullopt);
                    edit.append(line);
                    m_numberedList->lineAppended();
                    m_countLabel->setText(
                        QStringLiteral("共 %1 条短语 - 添加成功").arg(phrases.size()));
                    show_status(true);
                    logging::info(
                        QStringLiteral("添加短语：%1 -> %2 (权重：%3)").arg(text, code, weight));
                }
                m_editor->clear();
            },
            PhraseDocument::SaveWhen::Now);
        if (!changed)
            return;
        if (!changing)
            show_added(text, {line});
    } catch (const std::exception& failure) {
        report_command_failure(QStringLiteral("操作失败：%1").arg(describeFailure(failure)));
    }
}

void WinGUI::clear_editor()
{
    m_editor->clear();
    m_document->setEditIndex(std::nullopt);
    schedule_code_preview();
}

void WinGUI::show_added(const QString& text, const std::vector<std::string>& lines)
{
    // The save may have moved them (a line stands where the first line of its code stood).
    std::vector<qsizetype> positions;
    QStringList codes;
    for (const std::string& line : lines) {
        for (qsizetype i = 0; i < phrases.size(); ++i) {
            if (phrases[i] == line) {
                positions.push_back(i);
                break;
            }
        }
        if (const std::optional<PhraseFields> fields = wellFormedFields(line))
            codes.append(text::fromUtf8(fields->code));
    }
    if (positions.empty())
        return;
    std::sort(positions.begin(), positions.end());
    m_numberedList->selectPositions(positions);
    // A save that failed was said in its box; the notice does not claim the file has it.
    show_notice(QStringLiteral("已添加 %1 条：%2（%3）%4")
                    .arg(QString::number(positions.size()), rowDisplayText(text),
                         codes.join(QStringLiteral("、")),
                         m_document->isSaved() ? QString() : QStringLiteral("，尚未保存")));
}

} // namespace tovalune
