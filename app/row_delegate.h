#pragma once

// Draws the rows of the phrase list and the gutter. Each row is one line of text: a
// stored multi-line phrase shows its U+2029 joiners as "↵", and TABs keep the fields
// apart at the usual tab stops. The laid-out text of recently drawn rows is kept, so a
// refresh or a scroll back repaints without shaping the text again.

#include <QCache>
#include <QFont>
#include <QStaticText>
#include <QString>
#include <QStyledItemDelegate>

namespace tovalune {

// The text drawn for a row's content: line and paragraph separators inside it become
// "↵", and a line end at its end is not drawn.
QString rowDisplayText(QString text);

class RowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    // The focused row gets no dotted frame: the selection already shows it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    const QStaticText& laidOut(const QString& text, const QFont& font) const;

    // A few screens of rows; keyed by the drawn text, laid out in m_font.
    mutable QCache<QString, QStaticText> m_texts{4096};
    mutable QFont m_font;
};

} // namespace tovalune
