/*
 * Presents the session's comparison rows as table cells, with a tick box, colours, tool tips and a
 * sort order per column. The rows and ticks stay in the session; the model keeps just a row count,
 * taken in reload(), and a cache of sort keys. It therefore shows nothing until reload() is called
 * on a complete session, and reload() has to be called again if the rows change. Ticks go through
 * setData for one row or setTicked for many; both write to the session and then emit ticksChanged,
 * so that totals can be brought up to date.
 */
#include "app/merge/sync_review_model.h"

#include "app/merge/sync_session.h"
#include "app/widgets/plain_tool_tip.h"
#include "app/widgets/row_delegate.h"
#include "base/unicode_text.h"
#include "phrases/code_preview.h"
#include "phrases/phrase_line.h"

#include <QBrush>
#include <QColor>

#include <array>
#include <tuple>

namespace tovalune {

namespace {

// A copy may hold a phrase of millions of characters; a cell shows its beginning.
constexpr qsizetype kCellLimit = 2000;

// Equal sizes mean nothing was cut, and the text is returned as it is. A phrase of 2,500 Chinese
// characters from the basic plane comes back as its first 2,000 and an ellipsis.
QString shortened(const QString& text)
{
    const QStringView start = text::leadingCodePoints(text, kCellLimit);
    return start.size() == text.size() ? text : start.toString() + u'…';
}

// One entry split up for display; all three fields are empty when that side has no entry.
struct Shown {
    QString text;
    QString code;
    QString weight;
};

// The fields of a stored line, or the line itself when it has none.
Shown fieldsOf(const std::string& line)
{
    if (line.empty())
        return {};
    if (const std::optional<PhraseFields> fields = keptFields(line, CleanupMode::KeepAllEntries))
        return {QString::fromUtf8(fields->text), QString::fromUtf8(fields->code),
                QString::fromUtf8(fields->weight)};
    return {QString::fromUtf8(line), {}, {}};
}

} // namespace

SyncReviewModel::SyncReviewModel(SyncSession& session, QObject* parent)
    : ReviewTableModel(parent)
    , m_session(session)
{
}

void SyncReviewModel::reload()
{
    beginResetModel();
    // An incomplete session counts as no rows, which keeps the other methods from reading rows
    // that are not there.
    m_rows = m_session.isComplete() ? static_cast<int>(m_session.rows().size()) : 0;
    // lessThan checks its cache by column and row count alone, so new rows of the same number
    // would be sorted by the old keys if these were kept.
    m_sortKeys.clear();
    m_sortColumn = -1;
    endResetModel();
}

void SyncReviewModel::setTicked(const QList<int>& rows, bool ticked)
{
    for (const int row : rows) {
        // Rows out of range are skipped here; the session itself ignores a tick on an 已有 row.
        if (row >= 0 && row < m_rows)
            m_session.setTicked(static_cast<std::size_t>(row), ticked);
    }
    // One signal spanning first to last row instead of one for each: the rows may lie scattered,
    // and a single range costs the view less than thousands of signals.
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, StatusColumn), index(m_rows - 1, StatusColumn));
    Q_EMIT ticksChanged();
}

QList<ReviewTableModel::StatusCount> SyncReviewModel::statusCounts() const
{
    // One slot for each status, indexed by the enum's value. The values must run from 0 to 4; a
    // further status needs a larger array, or the count below writes past its end.
    std::array<qsizetype, 5> counts{};
    for (int row = 0; row < m_rows; ++row)
        ++counts[static_cast<std::size_t>(m_session.rows()[static_cast<std::size_t>(row)].status)];
    QList<StatusCount> result;
    for (std::size_t s = 0; s < counts.size(); ++s)
        result.append({static_cast<int>(s), syncStatusName(static_cast<SyncStatus>(s)), counts[s]});
    return result;
}

bool SyncReviewModel::lessThan(int column, int left, int right) const
{
    // A sort calls this many times, so the keys are made at the first comparison and used again
    // until the column changes or reload() clears them.
    if (m_sortColumn != column || m_sortKeys.size() != static_cast<std::size_t>(m_rows))
        makeSortKeys(column);
    const SortKey& a = m_sortKeys[static_cast<std::size_t>(left)];
    const SortKey& b = m_sortKeys[static_cast<std::size_t>(right)];
    // Group decides first, then number, then text. Weights 5, 20 and abc get the keys (0, 5), (0,
    // 20) and (1, 0, abc) and sort in that order, though as text 20 would come before 5.
    return std::tie(a.group, a.number, a.text) < std::tie(b.group, b.number, b.text);
}

void SyncReviewModel::makeSortKeys(int column) const
{
    m_sortColumn = column;
    m_sortKeys.clear();
    m_sortKeys.reserve(static_cast<std::size_t>(m_rows));
    for (int row = 0; row < m_rows; ++row) {
        const SyncRow& r = m_session.rows()[static_cast<std::size_t>(row)];
        SortKey key;
        if (column == StatusColumn) {
            // The enum's own order is the sort order, so reordering the statuses would also change
            // how the table is sorted.
            key.number = static_cast<int>(r.status);
        } else if (column == OursColumn) {
            // Rows with nothing in the column after those with something.
            const QString ours = data(index(row, OursColumn), Qt::DisplayRole).toString();
            // The key is the text the cell shows, including the notes for entries deleted on one
            // side. Rows with an empty cell get group 1 and so follow the rest when ascending.
            key = {ours.isEmpty() ? 1 : 0, 0, ours.toStdString()};
        } else {
            // The same choice of side as in data(); if the two differed, rows would be sorted by
            // text other than what they show.
            const Shown there = fieldsOf(r.status == SyncStatus::Deleted ? r.ours : r.theirs);
            if (column == TextColumn) {
                key.text = there.text.toStdString();
            } else if (column == CodeColumn) {
                key.text = there.code.toStdString();
            } else if (column == WeightColumn) {
                // Numbers by value, then what Rime reads as 0 without being a number.
                if (const std::optional<int> weight = rimeWeight(there.weight))
                    key.number = *weight;
                else
                    key = {1, 0, there.weight.toStdString()};
            }
        }
        m_sortKeys.push_back(std::move(key));
    }
}

int SyncReviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SyncReviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SyncReviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const SyncRow& r = m_session.rows()[row];
    const bool changes = r.status != SyncStatus::Present;
    // An 已有 row returns an invalid value rather than Unchecked, so the view draws no tick box for
    // it.
    if (role == Qt::CheckStateRole && index.column() == StatusColumn)
        return changes ? QVariant(m_session.ticks()[row] ? Qt::Checked : Qt::Unchecked)
                       : QVariant();
    if (role == Qt::ForegroundRole && index.column() == StatusColumn) {
        switch (r.status) {
        case SyncStatus::Added:
            return QBrush(QColor(0x1B, 0x7F, 0x2A));
        case SyncStatus::Deleted:
            return QBrush(QColor(0xB0, 0x20, 0x20));
        case SyncStatus::Modified:
            return QBrush(QColor(0x20, 0x50, 0xB0));
        case SyncStatus::Conflict:
            return QBrush(QColor(0xB0, 0x60, 0x00));
        case SyncStatus::Present:
            return {};
        }
    }
    if (role == StatusRole)
        return static_cast<int>(r.status);
    // A deletion shows the entry it removes here.
    const Shown there = fieldsOf(r.status == SyncStatus::Deleted ? r.ours : r.theirs);
    if (role == Qt::ToolTipRole) {
        if (index.column() == TextColumn)
            return plainToolTip(shortened(there.text));
        // Gives this computer's stored line for each row that has one, also where the cell itself
        // is blank because the status is neither 已修改 nor 冲突.
        if (index.column() == OursColumn)
            return plainToolTip(shortened(QString::fromUtf8(r.ours)));
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case StatusColumn:
        return syncStatusName(r.status);
    case TextColumn:
        return rowDisplayText(shortened(there.text));
    case CodeColumn:
        return shortened(there.code);
    case WeightColumn:
        return there.weight;
    case OursColumn: {
        // Both sides of a change: what this computer has in its place.
        if (r.status != SyncStatus::Modified && r.status != SyncStatus::Conflict)
            return {};
        // An empty line stands for an entry that side does not have. In a conflict this tells a
        // deletion here from a deletion there, so that the user knows what a tick would replace.
        if (r.ours.empty())
            return QStringLiteral("（本机已删除）");
        if (r.theirs.empty())
            return QStringLiteral("（那边已删除）本机：%1")
                .arg(rowDisplayText(shortened(QString::fromUtf8(r.ours))));
        const Shown here = fieldsOf(r.ours);
        // All three values go into one arg() call, which fills the places in a single pass. With
        // chained calls, a phrase that contains %2 would have the code put into it.
        return QStringLiteral("%1 ⇥ %2 ⇥ %3")
            .arg(rowDisplayText(shortened(here.text)), shortened(here.code), here.weight);
    }
    default:
        return {};
    }
}

bool SyncReviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_rows || role != Qt::CheckStateRole ||
        index.column() != StatusColumn)
        return false;
    // Fully checked alone counts as a tick; a partly checked value would untick the row.
    m_session.setTicked(static_cast<std::size_t>(index.row()), value.toInt() == Qt::Checked);
    Q_EMIT dataChanged(index, index);
    Q_EMIT ticksChanged();
    return true;
}

Qt::ItemFlags SyncReviewModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // An 已有 row changes nothing when merged, so its box cannot be clicked, in keeping with data(),
    // which shows none.
    if (index.column() == StatusColumn &&
        m_session.rows()[static_cast<std::size_t>(index.row())].status != SyncStatus::Present)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant SyncReviewModel::headerData(int section, Qt::Orientation orientation, int role) const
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
    case OursColumn:
        return QStringLiteral("本机的条目");
    default:
        return {};
    }
}

} // namespace tovalune
