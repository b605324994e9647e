// The line under the code and weight boxes: what Rime will offer for the code in the
// code box once the entry is confirmed, what the Wubi table gives that code, and what
// in the code or weight will not work as expected.

#include "app/editor_widgets.h"
#include "app/plain_text.h"
#include "app/row_delegate.h"
#include "app/win_gui.h"
#include "base/unicode_text.h"
#include "phrases/code_preview.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace tovalune {

void WinGUI::load_code_words()
{
    try {
        wubi_dict.indexWords();
    } catch (const std::exception&) {
        // The Wubi table's own failures are reported when it is loaded; without its
        // words the preview only leaves them out.
    }
    schedule_code_preview();
}

void WinGUI::set_schema_max_code_length(std::optional<int> length)
{
    m_maxCodeLength = length;
    schedule_code_preview();
}

void WinGUI::schedule_code_preview()
{
    // Several changes in one event (a row loaded into three boxes) give one update.
    if (!m_previewTimer->isActive())
        m_previewTimer->start();
}

void WinGUI::update_edit_indicator()
{
    const std::optional<qsizetype> edited = m_document->editIndex();
    if (edited && *edited < phrases.size()) {
        const qsizetype row = *edited;
        m_editIndicator->setText(QStringLiteral("正在修改第 %1 条").arg(row + 1));
        m_editIndicator->show();
        m_confirmButton->setToolTip(plainToolTip(
            QStringLiteral("替换第 %1 条：%2")
                .arg(QString::number(row + 1),
                     rowDisplayText(text::trimmed(phrases.toQString(row)).toString()))));
    } else {
        m_editIndicator->hide();
        m_confirmButton->setToolTip(QStringLiteral("添加为新条目"));
    }
}

void WinGUI::update_code_preview()
{
    // Every change of the editor or the table comes here: the edit mark follows it.
    update_edit_indicator();
    // The look-up array follows every change of the table here, right after the refresh
    // that showed it, rather than on the next keystroke.
    m_codeLookup.prepare(phrases);
    const QString code = text::trimmed(m_codeBox->text()).toString();
    if (code.isEmpty()) {
        m_codePreview->clear();
        m_codeWarnings->clear();
        m_codeWarnings->hide();
        return;
    }
    const QString typed = text::trimmed(m_textBox->text()).toString();
    PreviewInput input;
    input.code = code;
    input.text = typed.isEmpty() ? QString() : format_text(typed);
    input.weight = text::trimmed(m_weightBox->text()).toString();
    if (const std::optional<qsizetype> edited = m_document->editIndex();
        edited && *edited < phrases.size())
        input.editedPosition = edited;
    input.maxCodeLength = m_maxCodeLength;
    input.mode = cleanup_mode();
    const std::string codeUtf8 = code.toStdString();
    const CodePreview preview =
        previewCode(phrases, m_codeLookup.linesWithCode(phrases, codeUtf8, input.mode), input);
    // Warnings go to a line of their own, in the warning colour, apart from the candidates.
    CodePreview candidatesOnly = preview;
    candidatesOnly.warnings.clear();
    m_codePreview->setText(previewLine(candidatesOnly, wubi_dict.words()->wordsFor(codeUtf8),
                                       m_maxCodeLength, !m_schemaSkipsFile));
    QStringList warnings;
    for (const CodeWarning warning : preview.warnings)
        warnings.append(u'⚠' + warningText(warning, m_maxCodeLength));
    m_codeWarnings->setText(warnings.join(QStringLiteral("　")));
    m_codeWarnings->setVisible(!warnings.isEmpty());
}

} // namespace tovalune
