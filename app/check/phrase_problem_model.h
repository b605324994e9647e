#pragma once

// The rows of the check panel: one problem of the phrase table each, with the line as
// plain text, what is wrong, what Rime does with it and the fix. Drawn on demand from
// the lines checked, so a table whose every line is wrong stays one model reset.

#include "phrases/phrase_check.h"
#include "phrases/phrase_lines.h"

#include <QAbstractTableModel>

#include <vector>

namespace tovalune {

class PhraseProblemModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { LineNumber, LineText, Problem, RimeReading, Fix, ColumnCount };

    explicit PhraseProblemModel(QObject* parent = nullptr);

    // `lines` are the lines checked; `lineNumbers` the number shown for each of them, also
    // where a problem names another line (its row in the list plus one when empty).
    void setProblems(PhraseLines lines, PhraseProblems problems, CheckOptions options,
                     std::vector<qsizetype> lineNumbers = {});
    void clear();

    const PhraseProblems& problems() const { return m_problems; }
    const PhraseLines& lines() const { return m_lines; }
    qsizetype fixableCount() const { return m_fixable; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // A line as one row of plain text: TABs, U+2029 and invisible characters drawn as
    // symbols, cut after `limit` code points with "…" (a line may be megabytes long).
    static QString visibleLine(std::string_view line, qsizetype limit = 200);

private:
    PhraseLines m_lines;
    PhraseProblems m_problems;
    CheckOptions m_options;
    std::vector<qsizetype> m_lineNumbers;
    qsizetype m_fixable = 0;
};

} // namespace tovalune
