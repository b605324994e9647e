#include "app/row_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStaticText>
#include <QStyle>
#include <QTextOption>

#include <algorithm>

namespace tovalune {

QString rowDisplayText(QString text)
{
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n' || c == u'\r')
            c = QChar(0x21B5); // ↵
    }
    return text;
}

QString visibleRowPart(const QString& text, int width, bool rightAligned)
{
    // No glyph that shows advances less than half a pixel; what lies beyond that many
    // code units from the near edge is past the far one. (Marks that advance nothing
    // make the cut come early, which only a line built of little else would show.)
    const qsizetype most = 2 * qsizetype(std::max(width, 0)) + 16;
    if (text.size() <= most)
        return text;
    qsizetype start = rightAligned ? text.size() - most : 0;
    qsizetype length = most;
    // Never half of a surrogate pair at the cut.
    if (rightAligned && text.at(start).isLowSurrogate()) {
        ++start;
        --length;
    } else if (!rightAligned && text.at(length - 1).isHighSurrogate()) {
        --length;
    }
    return text.sliced(start, length);
}

void RowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const
{
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    const QWidget* widget = option.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // The same text margin as the style's own item drawing.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = row.rect.adjusted(margin, 0, -margin, 0);
    const bool rightAligned = (row.displayAlignment & Qt::AlignRight) != 0;
    const QString text = rowDisplayText(visibleRowPart(row.text, area.width(), rightAligned));

    // The style draws the background, the selection and the hover mark; the text is drawn
    // here on one line, cut at the area's edge, where the style would wrap or elide it.
    row.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);
    if (text.isEmpty())
        return;

    QPalette::ColorGroup group = QPalette::Normal;
    if (!(row.state & QStyle::State_Enabled))
        group = QPalette::Disabled;
    else if (!(row.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const QColor textColour = row.palette.color(
        group, (row.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text);

    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    QTextOption layout;
    layout.setWrapMode(QTextOption::NoWrap);
    laidOut.setTextOption(layout);
    laidOut.prepare(painter->transform(), row.font);
    const QSizeF size = laidOut.size();
    const QPointF position(rightAligned ? area.right() + 1 - size.width() : area.left(),
                           area.top() + (area.height() - size.height()) / 2);

    painter->save();
    painter->setClipRect(area, Qt::IntersectClip);
    painter->setFont(row.font);
    painter->setPen(textColour);
    painter->drawStaticText(position, laidOut);
    painter->restore();
}

} // namespace tovalune
