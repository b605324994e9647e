#include "app/merge/merge_review_filter.h"

#include "app/merge/review_table_model.h"

namespace tovalune {

MergeReviewFilter::MergeReviewFilter(ReviewTableModel* review, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_review(review)
{
    // A row edited out of the status shown, or to another place in the order, would
    // vanish from under the user's hand.
    setDynamicSortFilter(false);
    setSourceModel(review);
}

void MergeReviewFilter::setStatus(std::optional<int> status)
{
    m_status = status;
    // A full invalidate also sorts again: rows edited since take their places.
    invalidate();
}

QList<int> MergeReviewFilter::shownRows() const
{
    QList<int> rows;
    rows.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row)
        rows.append(mapToSource(index(row, 0)).row());
    return rows;
}

bool MergeReviewFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!m_status)
        return true;
    return m_review->index(sourceRow, 0, sourceParent).data(ReviewTableModel::StatusRole).toInt() ==
           *m_status;
}

bool MergeReviewFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return m_review->lessThan(left.column(), left.row(), right.row());
}

} // namespace tovalune
