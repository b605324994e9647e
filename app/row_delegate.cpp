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

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const
{
    // The style draws the row without its text (background, selection, hover), then the
    // text is drawn from its kept layout.
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    const QString text = rowDisplayText(row.text);
    row.text.clear();
    const QWidget* widget = option.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);
    if (text.isEmpty())
        return;

    QPalette::ColorGroup group = QPalette::Normal;
    if (!(row.state & QStyle::State_Enabled))
        group = QPalette::Disabled;
    else if (!(row.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const QPalette::ColorRole role =
        (row.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;

    // The same text margin as the style's own item drawing.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = row.rect.adjusted(margin, 0, -margin, 0);
    const QStaticText& staticText = laidOut(text, row.font);
    const QSizeF size = staticText.size();
    const qreal x =
        (row.displayAlignment & Qt::AlignRight) ? area.right() + 1 - size.width() : area.left();
    const qreal y = area.top() + (area.height() - size.height()) / 2;

    painter->save();
    painter->setClipRect(area, Qt::IntersectClip);
    painter->setFont(row.font);
    painter->setPen(row.palette.color(group, role));
    painter->drawStaticText(QPointF(x, y), staticText);
    painter->restore();
}

} // namespace tovalune
