#pragma once

// A review's rows as the user asked to see them: of one status or all, sorted by
// a column. Rows stay where they are while the user ticks or edits them; a new sort or
// filter places them again.

#include <QSortFilterProxyModel>

#include <optional>

namespace tovalune {

class ReviewTableModel;

class MergeReviewFilter final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit MergeReviewFilter(ReviewTableModel* review, QObject* parent = nullptr);

    // Only rows of this status (ReviewTableModel::StatusRole), or every row.
    void setStatus(std::optional<int> status);
    std::optional<int> status() const { return m_status; }
    // The rows of the review shown, in the order shown.
    QList<int> shownRows() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    ReviewTableModel* m_review;
    std::optional<int> m_status;
};

} // namespace tovalune
