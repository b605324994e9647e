#include "app/widgets/row_delegate.h"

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

namespace {

// The first `count` code units of `text`, or the last ones, never half of a surrogate
// pair.
QString rowEnd(const QString& text, qsizetype count, bool fromEnd)
{
    if (text.size() <= count)
        return text;
    qsizetype start = fromEnd ? text.size() - count : 0;
    if (fromEnd && text.at(start).isLowSurrogate()) {
        ++start;
        --count;
    } else if (!fromEnd && text.at(count - 1).isHighSurrogate()) {
        --count;
    }
    return text.sliced(start, count);
}

QStaticText laidOutRow(const QString& text, const QFont& font, const QTransform& transform)
{
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    QTextOption layout;
    layout.setWrapMode(QTextOption::NoWrap);
    laidOut.setTextOption(layout);
    laidOut.prepare(transform, font);
    return laidOut;
}

} // namespace

QString visibleRowPart(const QString& text, int width, bool rightAligned)
{
    // No glyph that shows advances less than half a pixel; what lies beyond that many
    // code units from the near edge is past the far one. (Marks that advance nothing
    // make the cut come early, which only a line built of little else would show.)
    return rowEnd(text, 2 * qsizetype(std::max(width, 0)) + 16, rightAligned);
}

std::optional<RowFields> rowFields(QStringView row)
{
    // A row is searched near its ends only: the code and weight follow the last TABs, and
    // of the text no more than its start can be seen. A row of megabytes is thus drawn
    // without reading it through, the same as a row of its first few thousand characters.
    constexpr qsizetype kSearched = 4096;
    const auto lastTabBefore = [&](qsizetype end) -> qsizetype {
        const qsizetype from = std::max<qsizetype>(end - kSearched, 0);
        const qsizetype found = row.sliced(from, end - from).lastIndexOf(u'\t');
        return found < 0 ? -1 : from + found;
    };
    const qsizetype last = lastTabBefore(row.size());
    if (last <= 0)
        return std::nullopt;
    const qsizetype beforeLast = lastTabBefore(last);
    const qsizetype textEnd = beforeLast > 0 ? beforeLast : last;
    if (beforeLast == 0 || row.first(std::min(textEnd, kSearched)).contains(u'\t'))
        return std::nullopt;
    if (beforeLast < 0)
        return RowFields{row.first(last), row.sliced(last + 1), {}};
    return RowFields{row.first(beforeLast), row.sliced(beforeLast + 1, last - beforeLast - 1),
                     row.sliced(last + 1)};
}

RowColumns rowColumns(const QRect& area, const QFontMetrics& metrics)
{
    const int gap = metrics.horizontalAdvance(u'0') * 2;
    const int weight =
        std::min(metrics.horizontalAdvance(QStringLiteral("000000")), area.width() / 7);
    const int code =
        std::min(metrics.horizontalAdvance(QStringLiteral("mmmmmmmmmm")), area.width() * 3 / 10);
    const int text = std::max(area.width() - code - weight - 2 * gap, 0);
    RowColumns columns;
    columns.text = QRect(area.left(), area.top(), text, area.height());
    columns.code = QRect(columns.text.right() + 1 + gap, area.top(), code, area.height());
    columns.weight = QRect(area.right() + 1 - weight, area.top(), weight, area.height());
    return columns;
}

RowDelegate::RowDelegate(Layout layout, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_layout(layout)
{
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

    // The style draws the background, the selection and the hover mark; the text is drawn
    // here on one line, cut at the area's edge, where the style would wrap or elide it.
    const QString text = row.text;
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

    painter->save();
    painter->setFont(row.font);
    painter->setPen(textColour);
    if (const std::optional<RowFields> fields =
            m_layout == Layout::EntryColumns ? rowFields(text) : std::nullopt) {
        const QFontMetrics metrics(row.font);
        const RowColumns columns = rowColumns(area, metrics);
        // Each field is cut to what its column can show before it is measured.
        const auto drawField = [&](QStringView field, const QRect& column, Qt::Alignment align) {
            const QString shown =
                rowDisplayText(visibleRowPart(field.toString(), column.width(), false));
            painter->drawText(column, align | Qt::AlignVCenter | Qt::TextSingleLine,
                              metrics.elidedText(shown, Qt::ElideRight, column.width()));
        };
        drawField(fields->text, columns.text, Qt::AlignLeft);
        drawField(fields->code, columns.code, Qt::AlignLeft);
        drawField(fields->weight, columns.weight, Qt::AlignRight);
        painter->restore();
        return;
    }

    // Only the part of a long row that reaches past the area's far edge (by a little, so
    // the last glyph in sight is shaped with its neighbours) is laid out: a first guess
    // from the font's average width, doubled while it falls short, never more than
    // visibleRowPart allows. The rows in sight are laid out again on every repaint:
    // keeping their layouts saved about 0.4 ms of processor time per refresh
    // (update_listbox and update_listbox_long_rows in bench/), far below a frame.
    const QFontMetrics metrics(row.font);
    const qreal reach = area.width() + 2 * metrics.height();
    const QString visible = visibleRowPart(text, area.width(), rightAligned);
    qsizetype take = area.width() / std::max(metrics.averageCharWidth(), 1) + 16;
    QStaticText laidOut;
    for (;;) {
        laidOut = laidOutRow(rowDisplayText(rowEnd(visible, take, rightAligned)), row.font,
                             painter->transform());
        if (take >= visible.size() || laidOut.size().width() >= reach)
            break;
        take *= 2;
    }
    const QSizeF size = laidOut.size();
    const QPointF position(rightAligned ? area.right() + 1 - size.width() : area.left(),
                           area.top() + (area.height() - size.height()) / 2);

    painter->setClipRect(area, Qt::IntersectClip);
    painter->drawStaticText(position, laidOut);
    painter->restore();
}

} // namespace tovalune
