#pragma once

// The count label beside the editing buttons: the counts of the table
// ("共 N 条短语，不重复内容 M 条"), shown when a table is read, saved, or changed by an
// undo or redo, and a command's outcome ("共 N 条短语 - 修改成功") until then.

#include "phrases/phrase_counter.h"

#include <QLabel>

namespace tovalune {

class PhraseDocument;

class CountLabel final : public QLabel {
    Q_OBJECT
public:
    CountLabel(const PhraseDocument* document, QWidget* parent = nullptr);

    // The counts of the table now.
    void showCounts();
    // "共 N 条短语 - {outcome}".
    void showOutcome(const QString& outcome);

private:
    const PhraseDocument* m_document;
    // Follows the document's single-line changes, so that showing the counts after one
    // does not count the whole table again.
    PhraseCounter m_counter;
};

} // namespace tovalune
