#pragma once

// The rows of a merge review for a table view: status (with the tick), text, code,
// weight, the source line and a note. Code and weight can be edited; a changed code is
// classified again.

#include <QAbstractTableModel>

namespace tovalune {

class MergeReview;

class MergeReviewModel final : public QAbstractTableModel {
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
    // Ticks or unticks every row that can be added.
    void tickAll(bool ticked);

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

    MergeReview& m_review;
    int m_rows = 0;
};

} // namespace tovalune
