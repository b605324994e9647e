#pragma once

// The rows of a merge from another computer for a table view: the status with its tick,
// the entry as that computer has it (text, code, weight) and the entry here, so that a
// change and a conflict show both sides.

#include <QAbstractTableModel>

namespace tovalune {

class SyncSession;

class SyncReviewModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { StatusColumn, TextColumn, CodeColumn, WeightColumn, OursColumn, ColumnCount };

    explicit SyncReviewModel(SyncSession& session, QObject* parent = nullptr);

    // The session has its rows.
    void reload();
    // Ticks or unticks every row that changes the table.
    void tickAll(bool ticked);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    void ticksChanged();

private:
    SyncSession& m_session;
    int m_rows = 0;
};

} // namespace tovalune
