#pragma once

// The rows of a merge review for a table view: status (with the tick), text, code,
// weight, the source line and a note. Code and weight can be edited; a changed code is
// classified again. The statuses the rows hold, with their counts, and an order for each
// column serve the view's filter and sorting.

#include "app/merge/review_table_model.h"

#include <QList>

#include <string>
#include <vector>

namespace tovalune {

class MergeReview;

// A count with thousands separators, as Chinese text writes them: 1,957.
QString countText(qsizetype count);

class MergeReviewModel final : public ReviewTableModel {
    Q_OBJECT
public:
    enum Column {
        StatusColumn,
        TextColumn,
        CodeColumn,
        WeightColumn,
        LineColumn,
        NoteColumn,
        ColumnCount
    };
    explicit MergeReviewModel(MergeReview& review, QObject* parent = nullptr);

    // The most code points a cell and a tool tip show of a text, a code or a note.
    static constexpr qsizetype kCellLimit = 2000;
    static constexpr qsizetype kToolTipLimit = 10000;

    // The review has new rows (read again, or read for the first time).
    void reload();
    // No rows while the source is read again.
    void clear();
    // Ticks or unticks those of `rows` that can be added.
    void setTicked(const QList<int>& rows, bool ticked);

    // Every status a row can have, in the order the review names them, with how many rows
    // have it now.
    QList<StatusCount> statusCounts() const override;
    // Whether row `left` comes before row `right` when sorted by `column`: statuses in
    // their order, texts, codes and notes by code point, weights and lines by number.
    bool lessThan(int column, int left, int right) const override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    // A tick, a code or a weight changed.
    void reviewChanged();

private:
    QString note(int row) const;
    void rowsChanged(int first, int last);
    void makeSortKeys(int column) const;

    MergeReview& m_review;
    int m_rows = 0;
    // Each row's key in the column sorted on, made once for a sort rather than at every
    // comparison (a note is made by the preview's rules, a weight read as Rime reads it);
    // UTF-8 byte order is code point order. Emptied when a row changes.
    struct SortKey {
        int group = 0;
        qint64 number = 0;
        std::string text;
    };
    mutable std::vector<SortKey> m_sortKeys;
    mutable int m_sortColumn = -1;
};

} // namespace tovalune
