#pragma once

// The rows of a merge from another computer for a table view: the status with its tick,
// the entry as that computer has it (text, code, weight) and the entry here, so that a
// change and a conflict show both sides. The statuses with their counts and an order for
// each column serve the view's filter and sorting.

#include "app/merge/review_table_model.h"

#include <string>
#include <vector>

namespace tovalune {

class SyncSession;

class SyncReviewModel final : public ReviewTableModel {
    Q_OBJECT
public:
    enum Column { StatusColumn, TextColumn, CodeColumn, WeightColumn, OursColumn, ColumnCount };

    explicit SyncReviewModel(SyncSession& session, QObject* parent = nullptr);

    // The session has its rows.
    void reload();
    // Ticks or unticks those of `rows` that change the table.
    void setTicked(const QList<int>& rows, bool ticked);

    QList<StatusCount> statusCounts() const override;
    // Statuses in their order (已有 last), texts, codes and this computer's entries by code
    // point, weights by number.
    bool lessThan(int column, int left, int right) const override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    void ticksChanged();

private:
    void makeSortKeys(int column) const;

    SyncSession& m_session;
    int m_rows = 0;
    // Each row's key in the column sorted on, made once for a sort; UTF-8 byte order is
    // code point order.
    struct SortKey {
        int group = 0;
        qint64 number = 0;
        std::string text;
    };
    mutable std::vector<SortKey> m_sortKeys;
    mutable int m_sortColumn = -1;
};

} // namespace tovalune
