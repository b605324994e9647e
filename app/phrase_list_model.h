#pragma once

// The phrase list and the line-number gutter are views over `phrases`: rows are drawn
// on demand, so a table of a million entries refreshes with one model reset.

#include "phrases/phrase_lines.h"

#include <QAbstractListModel>

namespace tovalune {

class PhraseListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowText { Trimmed, AsStored };

    explicit PhraseListModel(const PhraseLines& lines, QObject* parent = nullptr);

    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Shows every line of the list again (trimmed, or as stored with its line end).
    void refresh(RowText rowText = RowText::Trimmed);
    void rowChanged(qsizetype row);
    void rowAppended();

private:
    const PhraseLines& m_lines;
    qsizetype m_rows = 0;
    RowText m_rowText = RowText::Trimmed;
};

// Row i reads " " followed by i + 1 right-aligned in three characters.
class LineNumberModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    static QString numberText(qsizetype row);

    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void setRowCount(qsizetype rows);
    void rowAppended();

private:
    qsizetype m_rows = 0;
};

} // namespace tovalune
