#include "app/list/count_label.h"

#include "app/document/phrase_document.h"
#include "phrases/table_cleanup.h"

namespace tovalune {

CountLabel::CountLabel(const PhraseDocument* document, QWidget* parent)
    : QLabel(QStringLiteral("共 0 条短语"), parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("count_label"));
}

void CountLabel::showCounts()
{
    const PhraseCounts counts = countPhrases(m_document->lines());
    setText(QStringLiteral("共 %1 条短语，不重复内容 %2 条")
                .arg(QString::number(counts.total), QString::number(counts.distinct)));
}

void CountLabel::showOutcome(const QString& outcome)
{
    setText(QStringLiteral("共 %1 条短语 - %2")
                .arg(QString::number(m_document->lines().size()), outcome));
}

} // namespace tovalune
