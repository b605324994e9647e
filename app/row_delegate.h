#pragma once

// Draws the rows of the phrase list and the gutter. Each row is one line of text: a
// stored multi-line phrase shows its U+2029 joiners as "↵", and TABs keep the fields
// apart at the usual tab stops. A row too long for the pane is cut at its edge.

#include <QString>
#include <QStyledItemDelegate>

namespace tovalune {

// The text drawn for a row's content: line and paragraph separators inside it become
// "↵", and a line end at its end is not drawn.
QString rowDisplayText(QString text);

// The part of `text` that can reach into `width` pixels: every code unit of it but
// those no glyph could bring into sight, taken from the start, or from the end for
// right-aligned text. A line of many megabytes is thus never laid out whole.
QString visibleRowPart(const QString& text, int width, bool rightAligned);

class RowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    // The focused row gets no dotted frame: the selection already shows it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace tovalune
