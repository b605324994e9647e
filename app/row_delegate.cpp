#include "app/row_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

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

void RowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
}

const QStaticText& RowDelegate::laidOut(const QString& text, const QFont& font) const
{
    if (font != m_font) {
        m_texts.clear();
        m_font = font;
    }
    if (const QStaticText* cached = m_texts.object(text))
        return *cached;
    auto* staticText = new QStaticText(text);
    staticText->setTextFormat(Qt::PlainText);
    QTextOption layout;
    layout.setWrapMode(QTextOption::NoWrap);
    staticText->setTextOption(layout);
    staticText->prepare(QTransform(), font);
    m_texts.insert(text, staticText);
    return *staticText;
}

const RowDelegate::RenderedRow* RowDelegate::rendered(const QString& text,
                                                      const QStaticText& staticText,
                                                      const RenderContext& context,
                                                      const QPointF& textPosition) const
{
    if (context != m_context) {
        m_rendered.clear();
        m_context = context;
    }
    if (const RenderedRow* cached = m_rendered.object(text))
        return cached;

    // Only the part of the text inside the row's text area is kept. A row too large to
    // keep several of (a very wide pane at a high pixel ratio) is drawn directly.
    const QRect box = QRectF(textPosition, staticText.size())
                          .intersected(QRectF(QPointF(0, 0), QSizeF(context.areaSize)))
                          .toAlignedRect();
    const qreal pixels = box.width() * box.height() * context.pixelRatio * context.pixelRatio;
    if (box.isEmpty() || pixels * 4 > m_rendered.maxCost() / 16)
        return nullptr;
    auto* row = new RenderedRow{QPixmap(box.size() * context.pixelRatio), box.topLeft()};
    row->pixmap.setDevicePixelRatio(context.pixelRatio);
    row->pixmap.fill(context.baseColour);
    {
        QPainter painter(&row->pixmap);
        painter.setFont(context.font);
        painter.setPen(context.textColour);
        painter.drawStaticText(textPosition - QPointF(box.topLeft()), staticText);
    }
    const qint64 bytes = qint64(row->pixmap.width()) * row->pixmap.height() * 4;
    m_rendered.insert(text, row, bytes);
    return m_rendered.object(text);
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const
{
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    const QString text = rowDisplayText(row.text);
    row.text.clear();
    const QWidget* widget = option.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();

    QPalette::ColorGroup group = QPalette::Normal;
    if (!(row.state & QStyle::State_Enabled))
        group = QPalette::Disabled;
    else if (!(row.state & QStyle::State_Active))
        group = QPalette::Inactive;

    // A plain row (not selected, not under the pointer, no background of its own) shows
    // the view's base colour behind its text, and the style draws nothing for it: such a
    // row is drawn whole from a kept image. Any other row is drawn by the style without
    // its text (background, selection, hover), then the text from its kept layout.
    const QBrush& base = row.palette.brush(group, QPalette::Base);
    const bool plain = !(row.state & (QStyle::State_Selected | QStyle::State_MouseOver)) &&
                       row.backgroundBrush.style() == Qt::NoBrush &&
                       !(row.features & QStyleOptionViewItem::Alternate) &&
                       base.style() == Qt::SolidPattern;
    if (!plain)
        style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);
    if (text.isEmpty())
        return;

    const QColor textColour = row.palette.color(
        group, (row.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text);
    // The same text margin as the style's own item drawing.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = row.rect.adjusted(margin, 0, -margin, 0);
    const bool rightAligned = (row.displayAlignment & Qt::AlignRight) != 0;
    const QStaticText& staticText = laidOut(text, row.font);
    const QSizeF size = staticText.size();
    // Where the text stands inside the area.
    const QPointF textPosition(rightAligned ? area.width() - size.width() : 0,
                               (area.height() - size.height()) / 2);

    if (plain) {
        const RenderContext context{row.font,     textColour,
                                    base.color(), area.size(),
                                    rightAligned, painter->device()->devicePixelRatioF()};
        if (const RenderedRow* image = rendered(text, staticText, context, textPosition)) {
            painter->drawPixmap(area.topLeft() + image->offset, image->pixmap);
            return;
        }
    }
    painter->save();
    painter->setClipRect(area, Qt::IntersectClip);
    painter->setFont(row.font);
    painter->setPen(textColour);
    painter->drawStaticText(QPointF(area.topLeft()) + textPosition, staticText);
    painter->restore();
}

} // namespace tovalune
