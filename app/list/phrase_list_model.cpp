#include "app/list/phrase_list_model.h"

#include "app/widgets/plain_tool_tip.h"
#include "base/unicode_text.h"

#include <algorithm>

namespace tovalune {

PhraseListModel::PhraseListModel(const PhraseLines& lines, QObject* parent)
    : QAbstractListModel(parent)
    , m_lines(lines)
{
}

// The view lays out every row on a reset and asks for each row's index twice; the base
// class answers through two virtual calls, which a million rows make visible.
QModelIndex PhraseListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rows || column != 0)
        return {};
    return createIndex(row, column);
}

int PhraseListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows);
}

QVariant PhraseListModel::data(const QModelIndex& index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid())
        return {};
    // The list may be rebuilt while a message box repaints the old rows; a row past its
    // end shows nothing until the refresh that follows.
    const qsizetype position = positionOfRow(index.row());
    if (position < 0 || position >= m_lines.size())
        return {};
    const std::string_view line = m_lines[position];
    const std::string_view shown = m_rowText == RowText::Trimmed ? text::trimmed(line) : line;
    if (role == Qt::ToolTipRole) {
        // Only what the tip can show is decoded: four bytes at most per UTF-16 unit, and
        // one unit more tells that the line goes on.
        constexpr std::size_t kMostBytes = 4 * (kToolTipLength + 1);
        return plainToolTip(text::fromUtf8(shown.substr(0, kMostBytes)));
    }
    return text::fromUtf8(shown);
}

void PhraseListModel::refresh(RowText rowText, std::optional<std::vector<qsizetype>> shown)
{
    beginResetModel();
    m_rowText = rowText;
    m_shown = std::move(shown);
    m_rows = m_shown ? static_cast<qsizetype>(m_shown->size()) : m_lines.size();
    endResetModel();
}

void PhraseListModel::rowChanged(qsizetype position)
{
    const QModelIndex changed = index(rowOfPosition(position));
    if (changed.isValid())
        Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

void PhraseListModel::rowsAppended(qsizetype count, const std::vector<qsizetype>& shown)
{
    const qsizetype added = m_shown ? static_cast<qsizetype>(shown.size()) : count;
    if (added == 0)
        return;
    const int first = static_cast<int>(m_rows);
    beginInsertRows({}, first, static_cast<int>(m_rows + added - 1));
    if (m_shown)
        m_shown->insert(m_shown->end(), shown.begin(), shown.end());
    m_rows += added;
    endInsertRows();
}

qsizetype PhraseListModel::positionOfRow(int row) const
{
    if (row < 0 || row >= m_rows)
        return -1;
    return m_shown ? (*m_shown)[static_cast<std::size_t>(row)] : row;
}

int PhraseListModel::rowOfPosition(qsizetype position) const
{
    if (!m_shown)
        return position < m_rows ? static_cast<int>(position) : -1;
    const auto found = std::lower_bound(m_shown->begin(), m_shown->end(), position);
    if (found == m_shown->end() || *found != position)
        return -1;
    return static_cast<int>(found - m_shown->begin());
}

LineNumberModel::LineNumberModel(const PhraseListModel& rows, QObject* parent)
    : QAbstractListModel(parent)
    , m_listRows(rows)
{
}

QString LineNumberModel::numberText(qsizetype position)
{
    return u' ' + QString::number(position + 1).rightJustified(3, u' ');
}

QModelIndex LineNumberModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rows || column != 0)
        return {};
    return createIndex(row, column);
}

int LineNumberModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows);
}

QVariant LineNumberModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole) {
        // Without a search the gutter may briefly show more rows than the list (Organize
        // shows its grouped lines beside the numbers from before).
        const qsizetype position =
            m_listRows.isFiltered() ? m_listRows.positionOfRow(index.row()) : index.row();
        return position < 0 ? QVariant() : QVariant(numberText(position));
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

void LineNumberModel::setRowCount(qsizetype rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void LineNumberModel::rowsAppended(qsizetype count)
{
    if (count == 0)
        return;
    const int first = static_cast<int>(m_rows);
    beginInsertRows({}, first, static_cast<int>(m_rows + count - 1));
    m_rows += count;
    endInsertRows();
}

} // namespace tovalune
