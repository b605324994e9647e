/*
 * Shows the size of the table with either its distinct contents or a command's outcome. Document
 * signals keep m_counter in step without touching the text, which changes when showCounts or
 * showOutcome is called.
 */
#include "app/list/count_label.h"

#include "app/document/phrase_document.h"

namespace tovalune {

CountLabel::CountLabel(const PhraseDocument* document, QWidget* parent)
    : QLabel(QStringLiteral("共 0 条短语"), parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("count_label"));
    // A reset may replace every line, so the counter drops what it knows instead of adjusting it.
    connect(document, &PhraseDocument::reset, this, [this] { m_counter.forget(); });
    connect(document, &PhraseDocument::rowChanged, this,
            [this](qsizetype row) { m_counter.rowChanged(m_document->lines(), row); });
    connect(document, &PhraseDocument::rowsInserted, this,
            [this](qsizetype first, qsizetype count) {
                m_counter.rowsInserted(m_document->lines(), first, count);
            });
    connect(document, &PhraseDocument::rowRemoved, this,
            [this](qsizetype row) { m_counter.rowRemoved(m_document->lines(), row); });
}

void CountLabel::showCounts()
{
    const PhraseCounts counts = m_counter.counts(m_document->lines());
    setText(QStringLiteral("共 %1 条短语，不重复内容 %2 条")
                .arg(QString::number(counts.total), QString::number(counts.distinct)));
}

void CountLabel::showOutcome(const QString& outcome)
{
    // The total comes straight from the lines, so an outcome needs no distinct count.
    setText(QStringLiteral("共 %1 条短语 - %2")
                .arg(QString::number(m_document->lines().size()), outcome));
}

} // namespace tovalune
