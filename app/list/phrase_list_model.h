#pragma once

// The phrase list and the line-number gutter are views over `phrases`: rows are drawn
// on demand, so a table of a million entries refreshes with one model reset. While a
// search is on, the rows are an index list of the lines found, never a copy of them.

#include "phrases/phrase_lines.h"

#include <QAbstractListModel>

#include <optional>
#include <vector>

namespace tovalune {

class PhraseListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowText { Trimmed, AsStored };

    explicit PhraseListModel(const PhraseLines& lines, QObject* parent = nullptr);

    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Shows every line of the list again (trimmed, or as stored with its line end), or
    // with `shown`, only the lines at those positions (in table order).
    void refresh(RowText rowText = RowText::Trimmed,
                 std::optional<std::vector<qsizetype>> shown = std::nullopt);
    void rowChanged(qsizetype position);
    // The table's `count` new last lines get rows; under a search only those of them at
    // `shown` (positions in the table).
    void rowsAppended(qsizetype count, const std::vector<qsizetype>& shown);

    bool isFiltered() const { return m_shown.has_value(); }
    const std::vector<qsizetype>& shownPositions() const { return *m_shown; }
    // The table position a row shows, and the row that shows a position (-1: none).
    qsizetype positionOfRow(int row) const;
    int rowOfPosition(qsizetype position) const;

private:
    const PhraseLines& m_lines;
    qsizetype m_rows = 0;
    RowText m_rowText = RowText::Trimmed;
    std::optional<std::vector<qsizetype>> m_shown;
};

// Row i reads " " followed by the number of the line that row i of the phrase list
// shows, right-aligned in three characters.
class LineNumberModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LineNumberModel(const PhraseListModel& rows, QObject* parent = nullptr);

    static QString numberText(qsizetype position);

    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void setRowCount(qsizetype rows);
    void rowsAppended(qsizetype count);

private:
    const PhraseListModel& m_listRows;
    qsizetype m_rows = 0;
};

} // namespace tovalune
