/*
 * Presents a merge review to a table view and writes ticks, codes and weights back to it. The rows
 * themselves stay in the review; the model keeps the row count it has announced and a cache of
 * sort keys. reload() and clear() set that count, and data(), setData() and flags() check an index
 * against it before reaching into the review. An edit goes to the review first, then rowsChanged()
 * drops the keys and tells the views, then reviewChanged() goes out. Sorting comes in through
 * lessThan(), which fills the cache when it no longer fits.
 */
#include "app/merge/merge_review_model.h"

#include "app/widgets/plain_tool_tip.h"
#include "app/widgets/row_delegate.h"
#include "base/unicode_text.h"
#include "phrases/code_preview.h"
#include "phrases/merge_review.h"

#include <QBrush>
#include <QColor>
#include <QLocale>

#include <algorithm>
#include <tuple>

namespace tovalune {

namespace {

// A source may hold a phrase of millions of characters; laying out such a cell (or a
// tool tip) would stop the window for seconds, so each shows the beginning. The cut costs
// no more than the part shown: the view asks for a cell many times.
QString shortened(const QString& text, qsizetype limit)
{
    // size() counts UTF-16 units, never fewer than the code points, so a text this short needs no
    // walk through its characters.
    if (text.size() <= limit)
        return text;
    const QStringView start = text::leadingCodePoints(text, limit);
    // A character outside the BMP takes two units: 1,500 of them are 3,000 units, over a limit of
    // 2,000 above but within it as code points, so the text comes back whole.
    if (start.size() == text.size())
        return text;
    return start.toString() +
           QStringLiteral("…（太长，只显示开头 %1 字）").arg(QLocale::system().toString(limit));
}

} // namespace

QString countText(qsizetype count)
{
    // Not the system's locale: the C locale of a bare session leaves the separators out.
    static const QLocale chinese(QLocale::Chinese, QLocale::China);
    return chinese.toString(static_cast<qlonglong>(count));
}

MergeReviewModel::MergeReviewModel(MergeReview& review, QObject* parent)
    : ReviewTableModel(parent)
    , m_review(review)
{
}

void MergeReviewModel::reload()
{
    beginResetModel();
    // The keys go before endResetModel(): a sorting proxy may sort again inside that call, and
    // lessThan() would take old keys of the same number for current ones.
    m_sortKeys.clear();
    // A review that is not complete counts as empty, so a partial reading does not show.
    m_rows = m_review.isComplete() ? static_cast<int>(m_review.rows().size()) : 0;
    endResetModel();
}

// The review is left alone. Index checks rest on m_rows, so it has to be 0 while the review's rows
// are being replaced.
void MergeReviewModel::clear()
{
    beginResetModel();
    m_sortKeys.clear();
    m_rows = 0;
    endResetModel();
}

void MergeReviewModel::setTicked(const QList<int>& rows, bool ticked)
{
    if (rows.isEmpty())
        return;
    // Starts as an empty range. With ten rows, {7, 2, 5} makes it 2 to 7, sent as one signal that
    // also covers the untouched rows between; if no row is in range, last stays -1 and no
    // dataChanged goes out.
    int first = m_rows;
    int last = -1;
    for (const int row : rows) {
        if (row < 0 || row >= m_rows)
            continue;
        m_review.setTicked(row, ticked);
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (last >= first)
        rowsChanged(first, last);
    Q_EMIT reviewChanged();
}

void MergeReviewModel::rowsChanged(int first, int last)
{
    // Cleared ahead of the signal, since a listener that sorts in answer to it would otherwise
    // compare by the old values.
    m_sortKeys.clear();
    // The note says what the tick does.
    Q_EMIT dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

QList<MergeReviewModel::StatusCount> MergeReviewModel::statusCounts() const
{
    QList<StatusCount> counts;
    // With no rows announced the review is not asked, as it may hold a state the view does not
    // show.
    const MergeReview::Counts review = m_rows > 0 ? m_review.counts() : MergeReview::Counts();
    for (int s = 0; s < kReviewStatusCount; ++s) {
        const auto status = static_cast<ReviewStatus>(s);
        // The number s is what data() returns for StatusRole, so a status picked from this list
        // can be given to a filter on that role. Statuses with no rows are listed too.
        counts.append({s, reviewStatusName(status), review.of(status)});
    }
    return counts;
}

bool MergeReviewModel::lessThan(int column, int left, int right) const
{
    // The cache fits if it was made for this column and has one key per row; a cleared cache fails
    // the size test and is rebuilt at the first comparison of the next sort.
    if (m_sortColumn != column || m_sortKeys.size() != static_cast<std::size_t>(m_rows))
        makeSortKeys(column);
    const SortKey& a = m_sortKeys[static_cast<std::size_t>(left)];
    const SortKey& b = m_sortKeys[static_cast<std::size_t>(right)];
    // Compared field by field: the number decides within a group, the text when the numbers are
    // equal. Columns fill just the fields they need, and the rest stay equal.
    return std::tie(a.group, a.number, a.text) < std::tie(b.group, b.number, b.text);
}

void MergeReviewModel::makeSortKeys(int column) const
{
    m_sortColumn = column;
    m_sortKeys.clear();
    m_sortKeys.reserve(static_cast<std::size_t>(m_rows));
    // Keys are appended in row order, so a key's position is its row number in the review.
    for (int row = 0; row < m_rows; ++row) {
        const ReviewRow& r = m_review.rows()[static_cast<std::size_t>(row)];
        SortKey key;
        switch (column) {
        case StatusColumn:
            key.number = static_cast<int>(r.status);
            break;
        case TextColumn:
            key.text = r.text.toStdString();
            break;
        case CodeColumn:
            key.text = r.code.toStdString();
            break;
        // Weights read as 5 and 10 become {0, 5, ""} and {0, 10, ""}, so 5 comes first, unlike in
        // a text order. One without a value becomes {1, 0, its text} and comes after both,
        // whatever its text.
        case WeightColumn:
            // Numbers by value, then what Rime reads as 0 without being a number, by its
            // text.
            if (const std::optional<int> weight = rimeWeight(r.weight))
                key.number = *weight;
            else
                key = {1, 0, r.weight.toStdString()};
            break;
        case LineColumn:
            key.number = r.sourceLine;
            break;
        case NoteColumn:
            key.text = note(row).toStdString();
            break;
        default:
            break;
        }
        m_sortKeys.push_back(std::move(key));
    }
}

int MergeReviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int MergeReviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Puts the review's own reason first and the preview's warnings after it, joined by "；"; the
// result is empty when there are neither. It is worked out anew at each call, which is why sorting
// keeps it in the keys.
QString MergeReviewModel::note(int row) const
{
    const ReviewRow& r = m_review.rows()[static_cast<std::size_t>(row)];
    QStringList parts;
    if (const QString reason = m_review.reason(row); !reason.isEmpty())
        parts.append(reason);
    // The warnings the preview line gives for a code and a weight; the reason of a code
    // starting with the reverse-lookup key says it already.
    if (canBeAdded(r.status)) {
        PreviewInput input;
        input.code = r.code;
        input.weight = r.weight;
        input.reverseLookupKey = m_review.reverseLookupKey();
        // The preview gets an empty table, so the phrases already stored play no part in these
        // warnings.
        for (const CodeWarning warning : previewCode(PhraseLines(), {}, input).warnings) {
            if (warning == CodeWarning::StartsWithReverseLookupKey &&
                r.status == ReviewStatus::ReverseLookup)
                continue;
            parts.append(u'⚠' + warningText(warning, std::nullopt, input.reverseLookupKey));
        }
    }
    return parts.join(QStringLiteral("；"));
}

QVariant MergeReviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const ReviewRow& r = m_review.rows()[static_cast<std::size_t>(index.row())];
    if (role == StatusRole)
        return static_cast<int>(r.status);
    // An invalid value, unlike Unchecked, makes the view draw no tick box at all.
    if (role == Qt::CheckStateRole && index.column() == StatusColumn)
        return canBeAdded(r.status) ? QVariant(r.ticked ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (role == Qt::ForegroundRole && index.column() == StatusColumn) {
        switch (r.status) {
        case ReviewStatus::New:
            return QBrush(QColor(0x1B, 0x7F, 0x2A));
        case ReviewStatus::SameCode:
            return QBrush(QColor(0xB0, 0x60, 0x00));
        case ReviewStatus::WubiFirst:
        case ReviewStatus::ReverseLookup:
            return QBrush(QColor(0x70, 0x70, 0x70));
        case ReviewStatus::CannotCode:
        case ReviewStatus::Unsupported:
            return QBrush(QColor(0xB0, 0x20, 0x20));
        default:
            return {};
        }
    }
    if (role == Qt::ToolTipRole && index.column() == NoteColumn)
        return plainToolTip(shortened(note(index.row()), kToolTipLimit));
    if (role == Qt::ToolTipRole && index.column() == TextColumn)
        return plainToolTip(shortened(r.text, kToolTipLimit));
    if (role == Qt::ToolTipRole && index.column() == CodeColumn)
        return plainToolTip(shortened(r.code, kToolTipLimit));
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case StatusColumn:
        return reviewStatusName(r.status);
    case TextColumn:
        // The edit role gives the full value. An editor opened on a shortened code would write the
        // cut and its notice back through setData().
        return role == Qt::DisplayRole ? rowDisplayText(shortened(r.text, kCellLimit)) : r.text;
    case CodeColumn:
        return role == Qt::DisplayRole ? shortened(r.code, kCellLimit) : r.code;
    case WeightColumn:
        return r.weight;
    case LineColumn:
        return QString::number(r.sourceLine);
    case NoteColumn:
        return shortened(note(index.row()), kCellLimit);
    default:
        return {};
    }
}

bool MergeReviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_rows)
        return false;
    const int row = index.row();
    if (role == Qt::CheckStateRole && index.column() == StatusColumn) {
        // Anything but Checked unticks, Qt::PartiallyChecked included.
        m_review.setTicked(row, value.toInt() == Qt::Checked);
    } else if (role == Qt::EditRole && index.column() == CodeColumn) {
        // A new code can change the status, and with it the tick box, the note and what may be
        // edited, so rowsChanged() reports the row's full width.
        m_review.setCode(row, value.toString());
    } else if (role == Qt::EditRole && index.column() == WeightColumn) {
        const QString weight = value.toString();
        // A TAB or a line break would split the stored line.
        if (weight.contains(u'\t') || weight.contains(u'\n') || weight.contains(u'\r'))
            return false;
        m_review.setWeight(row, weight);
    } else {
        return false;
    }
    rowsChanged(row, row);
    Q_EMIT reviewChanged();
    return true;
}

Qt::ItemFlags MergeReviewModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const ReviewRow& row = m_review.rows()[static_cast<std::size_t>(index.row())];
    if (index.column() == StatusColumn && canBeAdded(row.status))
        flags |= Qt::ItemIsUserCheckable;
    // The weight follows the same rule as the code: both cells can be edited or neither.
    if ((index.column() == CodeColumn || index.column() == WeightColumn) &&
        MergeReview::canEditCode(row))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant MergeReviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case StatusColumn:
        return QStringLiteral("状态");
    case TextColumn:
        return QStringLiteral("文本");
    case CodeColumn:
        return QStringLiteral("编码");
    case WeightColumn:
        return QStringLiteral("权重");
    case LineColumn:
        return QStringLiteral("行");
    case NoteColumn:
        return QStringLiteral("说明");
    default:
        return {};
    }
}

} // namespace tovalune
