#pragma once

// Draws the rows of the phrase list and the gutter. Each row is one line of text: a
// stored multi-line phrase shows its U+2029 joiners as "↵". In the phrase list an entry
// ("text<TAB>code" or "text<TAB>code<TAB>weight") is drawn in three columns, so that
// codes start in one column: the text elided with "…" where it is longer than its share,
// the code, and the weight at the right edge. Any other row is drawn as it stands, with
// TABs at the usual tab stops, cut at the pane's edge.

#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QStringView>
#include <QStyledItemDelegate>

#include <optional>

namespace tovalune {

// The text drawn for a row's content: line and paragraph separators inside it become
// "↵", and a line end at its end is not drawn.
QString rowDisplayText(QString text);

// The part of `text` that can reach into `width` pixels: every code unit of it but
// those no glyph could bring into sight, taken from the start, or from the end for
// right-aligned text. A line of many megabytes is thus never laid out whole.
QString visibleRowPart(const QString& text, int width, bool rightAligned);

// The fields of a row drawn in columns: exactly one or two TABs, a text before the first.
struct RowFields {
    QStringView text;
    QStringView code;
    QStringView weight;
};
std::optional<RowFields> rowFields(QStringView row);

// Where the three columns lie in a row of `area`: the code and weight columns take what
// a long code and weight need, or a share of a narrow pane; the text takes the rest.
struct RowColumns {
    QRect text;
    QRect code;
    QRect weight;
};
RowColumns rowColumns(const QRect& area, const QFontMetrics& metrics);

class RowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Layout { Plain, EntryColumns };

    explicit RowDelegate(Layout layout, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    // The focused row gets no dotted frame: the selection already shows it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    Layout m_layout;
};

} // namespace tovalune
