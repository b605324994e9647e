#include "app/editor/code_preview_line.h"

#include "base/unicode_text.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTimer>

namespace tovalune {

CodePreviewLine::CodePreviewLine(SubjectSource source, QWidget* parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    m_preview = new QLabel(parent);
    m_preview->setObjectName(QStringLiteral("code_preview"));
    m_preview->setTextFormat(Qt::PlainText);
    m_warnings = new QLabel(parent);
    m_warnings->setObjectName(QStringLiteral("code_warnings"));
    m_warnings->setTextFormat(Qt::PlainText);
    m_warnings->setStyleSheet(QStringLiteral("color: #b35c00;"));
    m_warnings->hide();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &CodePreviewLine::update);
}

void CodePreviewLine::place(QBoxLayout* column) const
{
    column->addSpacing(5);
    column->addWidget(m_preview);
    column->addWidget(m_warnings);
}

void CodePreviewLine::schedule()
{
    if (!m_timer->isActive())
        m_timer->start();
}

void CodePreviewLine::setWubiWords(std::shared_ptr<const WubiCodeWords> words)
{
    m_words = std::move(words);
    schedule();
}

void CodePreviewLine::setMaxCodeLength(std::optional<int> length)
{
    m_maxCodeLength = length;
    schedule();
}

void CodePreviewLine::setRimeReadsFile(bool reads)
{
    m_rimeReadsFile = reads;
    schedule();
}

void CodePreviewLine::update()
{
    Q_EMIT updating();
    const Subject subject = m_source();
    const PhraseLines& table = *subject.table;
    // The look-up array follows every change of the table here, right after the refresh
    // that showed it, rather than on the next keystroke.
    m_codeLookup.prepare(table);
    const QString code = text::trimmed(subject.code).toString();
    if (code.isEmpty()) {
        m_preview->clear();
        m_warnings->clear();
        m_warnings->hide();
        return;
    }
    const QString typed = text::trimmed(subject.text).toString();
    PreviewInput input;
    input.code = code;
    input.text = typed.isEmpty() ? QString() : subject.format(typed);
    input.weight = text::trimmed(subject.weight).toString();
    if (subject.editedPosition && *subject.editedPosition < table.size())
        input.editedPosition = subject.editedPosition;
    input.maxCodeLength = m_maxCodeLength;
    input.mode = subject.mode;
    const std::string codeUtf8 = code.toStdString();
    const CodePreview preview =
        previewCode(table, m_codeLookup.linesWithCode(table, codeUtf8, input.mode), input);
    // Warnings go to a line of their own, in the warning colour, apart from the candidates.
    CodePreview candidatesOnly = preview;
    candidatesOnly.warnings.clear();
    m_preview->setText(
        previewLine(candidatesOnly, m_words->wordsFor(codeUtf8), m_maxCodeLength, m_rimeReadsFile));
    QStringList warnings;
    for (const CodeWarning warning : preview.warnings)
        warnings.append(u'⚠' + warningText(warning, m_maxCodeLength));
    m_warnings->setText(warnings.join(QStringLiteral("　")));
    m_warnings->setVisible(!warnings.isEmpty());
}

} // namespace tovalune
