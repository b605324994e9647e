#pragma once

// Draws the rows of the phrase list and the gutter. Each row is one line of text: a
// stored multi-line phrase shows its U+2029 joiners as "↵", and TABs keep the fields
// apart at the usual tab stops. The laid-out text of recently drawn rows, and the image
// of plain ones, are kept, so a refresh or a scroll back repaints without shaping and
// blending the text again.

#include <QCache>
#include <QColor>
#include <QFont>
#include <QPixmap>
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
    // What a kept row image depends on besides its text.
    struct RenderContext {
        QFont font;
        QColor textColour;
        QColor baseColour;
        QSize areaSize;
        bool rightAligned = false;
        qreal pixelRatio = 1;
        bool operator==(const RenderContext&) const = default;
    };
    struct RenderedRow {
        QPixmap pixmap;
        QPoint offset; // of the image inside the row's text area
    };

    const QStaticText& laidOut(const QString& text, const QFont& font) const;
    // The kept image of a plain row, made now if need be; null for a row drawn directly.
    const RenderedRow* rendered(const QString& text, const QStaticText& staticText,
                                const RenderContext& context, const QPointF& textPosition) const;

    // Some forty screens of rows; keyed by the drawn text, laid out in m_font.
    mutable QCache<QString, QStaticText> m_texts{1024};
    mutable QFont m_font;
    // Images of plain rows drawn in m_context, up to 4 MiB (some ten screens).
    mutable QCache<QString, RenderedRow> m_rendered{4 * 1024 * 1024};
    mutable RenderContext m_context;
};

} // namespace tovalune
