#pragma once

// What the reviews of 合并导入 and 从其他电脑合并 have in common for their view: each row has
// a status, the statuses are counted, and every column has an order. StatusFilterBar and
// MergeReviewFilter work on this, whatever the statuses are.

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace tovalune {

class ReviewTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        // The row's status as an int, the key of statusCounts().
        StatusRole = Qt::UserRole + 1,
    };

    struct StatusCount {
        int status = 0;
        QString name;
        qsizetype count = 0;
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Every status a row can have, in the order the review names them, with how many rows
    // have it now.
    virtual QList<StatusCount> statusCounts() const = 0;
    // Whether row `left` comes before row `right` when sorted by `column`.
    virtual bool lessThan(int column, int left, int right) const = 0;
};

} // namespace tovalune
