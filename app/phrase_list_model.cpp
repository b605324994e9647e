#include "app/phrase_list_model.h"

#include "app/plain_text.h"
#include "base/unicode_text.h"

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
    // The list may be rebuilt while a message box repaints the old rows; a row past its
    // end shows nothing until the refresh that follows.
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() ||
        index.row() >= m_lines.size())
        return {};
    const std::string_view line = m_lines[index.row()];
    const std::string_view shown = m_rowText == RowText::Trimmed ? text::trimmed(line) : line;
    if (role == Qt::ToolTipRole) {
        // Only what the tip can show is decoded: four bytes at most per UTF-16 unit, and
        // one unit more tells that the line goes on.
        constexpr std::size_t kMostBytes = 4 * (kToolTipLength + 1);
        return plainToolTip(text::fromUtf8(shown.substr(0, kMostBytes)));
    }
    return text::fromUtf8(shown);
}

void PhraseListModel::refresh(RowText rowText)
{
    beginResetModel();
    m_rowText = rowText;
    m_rows = m_lines.size();
    endResetModel();
}

void PhraseListModel::rowChanged(qsizetype row)
{
    const QModelIndex changed = index(static_cast<int>(row));
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

void PhraseListModel::rowAppended()
{
    const int row = static_cast<int>(m_rows);
    beginInsertRows({}, row, row);
    ++m_rows;
    endInsertRows();
}

QString LineNumberModel::numberText(qsizetype row)
{
    return u' ' + QString::number(row + 1).rightJustified(3, u' ');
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
    if (role == Qt::DisplayRole)
        return numberText(index.row());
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

void LineNumberModel::rowAppended()
{
    const int row = static_cast<int>(m_rows);
    beginInsertRows({}, row, row);
    ++m_rows;
    endInsertRows();
}

} // namespace tovalune
