/*
 * Shows what the typed code will give, with its warnings on a second label. Editor signals,
 * document signals and the setters all end in schedule(), whose timer runs update() once control
 * is back in the event loop. Table signals reach m_codeLookup first, since update() queries it
 * against the current table. update() reads the boxes and the document afresh each time, so no
 * copy of them can go stale.
 */
#include "app/editor/code_preview_line.h"

#include "app/document/phrase_document.h"
#include "app/editor/editor_pane.h"
#include "base/unicode_text.h"
#include "editor/format_text.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTimer>

namespace tovalune {

CodePreviewLine::CodePreviewLine(const PhraseDocument* document, const EditorPane* editor,
                                 QWidget* parent)
    : QObject(parent)
    , m_document(document)
    , m_editor(editor)
{
    m_preview = new QLabel(parent);
    m_preview->setObjectName(QStringLiteral("code_preview"));
    // Codes and phrases are arbitrary text: with QLabel's automatic format, an entry such as "<b>"
    // could be taken for markup and vanish.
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

    connect(editor, &EditorPane::fieldsChanged, this, &CodePreviewLine::schedule);
    // Every change of the table and of the entry loaded for change.
    // The look-up array follows the single-line changes instead of being built again.
    connect(document, &PhraseDocument::reset, this, [this] {
        // A reset names no row to follow, so the array is dropped here and prepare() deals with
        // the new table in update().
        m_codeLookup.forget();
        schedule();
    });
    connect(document, &PhraseDocument::rowChanged, this, [this](qsizetype row) {
        m_codeLookup.rowChanged(m_document->lines(), row);
        schedule();
    });
    connect(document, &PhraseDocument::rowRemoved, this, [this](qsizetype row) {
        // Told at once rather than in update(), because a row number holds only for the table at
        // this signal: removing row 3 twice takes out what were rows 3 and 4.
        m_codeLookup.rowRemoved(m_document->lines(), row);
        schedule();
    });
    connect(document, &PhraseDocument::rowsInserted, this,
            [this](qsizetype first, qsizetype count) {
                m_codeLookup.rowsInserted(m_document->lines(), first, count);
                schedule();
            });
    // The table is the same here, so the look-up array stays; only input.editedPosition differs.
    connect(document, &PhraseDocument::editIndexChanged, this, &CodePreviewLine::schedule);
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
    // Must not be null, as update() calls wordsFor() on it unchecked; until this is called, an
    // empty word table stands in.
    m_words = std::move(words);
    schedule();
}

void CodePreviewLine::setMaxCodeLength(std::optional<int> length)
{
    m_maxCodeLength = length;
    schedule();
}

void CodePreviewLine::setReverseLookupKey(const QString& key)
{
    m_reverseLookupKey = key;
    schedule();
}

void CodePreviewLine::setRimeReadsFile(bool reads)
{
    // Goes to previewLine() alone, so warnings appear whether or not Rime reads the file.
    m_rimeReadsFile = reads;
    schedule();
}

void CodePreviewLine::update()
{
    // Emitted ahead of the empty-code return below, so EditCommands refreshes its edit mark even
    // when the code box is empty.
    Q_EMIT updating();
    const PhraseLines& table = m_document->lines();
    // The look-up array follows every change of the table here, right after the refresh
    // that showed it, rather than on the next keystroke.
    m_codeLookup.prepare(table);
    const QString code = text::trimmed(m_editor->code()).toString();
    if (code.isEmpty()) {
        m_preview->clear();
        m_warnings->clear();
        m_warnings->hide();
        return;
    }
    const QString typed = text::trimmed(m_editor->text()).toString();
    PreviewInput input;
    input.code = code;
    // What a confirm makes of the text.
    input.text = typed.isEmpty() ? QString() : format_text(typed, m_editor->formatMode());
    input.weight = text::trimmed(m_editor->weight()).toString();
    // A position past the table's end counts as none.
    if (const std::optional<qsizetype> edited = m_document->editIndex();
        edited && *edited < table.size())
        input.editedPosition = edited;
    input.maxCodeLength = m_maxCodeLength;
    input.mode = m_document->cleanupMode();
    input.reverseLookupKey = m_reverseLookupKey;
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
        warnings.append(u'⚠' + warningText(warning, m_maxCodeLength, m_reverseLookupKey));
    m_warnings->setText(warnings.join(QStringLiteral("　")));
    // A hidden label takes no room in the layout, so the column closes up when there are no
    // warnings.
    m_warnings->setVisible(!warnings.isEmpty());
}

} // namespace tovalune
