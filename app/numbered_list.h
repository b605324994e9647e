#pragma once

// The phrase list with its line-number gutter and the one scrollbar that drives both:
// one widget that keeps the two views on the same rows, mirrors the user's selection
// into the gutter, and answers in positions of the table.

#include "app/phrase_list_model.h"

#include <QWidget>

#include <optional>

class QScrollBar;
class QTableView;

namespace tovalune {

class PhraseLines;

class NumberedList final : public QWidget {
    Q_OBJECT
public:
    explicit NumberedList(const PhraseLines& lines, QWidget* parent = nullptr);

    QTableView* phraseView() const { return m_phraseView; }
    QTableView* gutterView() const { return m_gutterView; }

    // Shows every line of the table again with its number: nothing selected, the first
    // row at the top.
    void refresh();
    // Shows the lines as stored, line ends included, and leaves the gutter's numbers as
    // they were.
    void showLinesAsStored();
    void lineChanged(qsizetype position);
    void lineAppended();

    // The position in the table of the selected row (the lowest, should there be more).
    std::optional<qsizetype> selectedPosition() const;
    // Selects the line's row in the list, and in the gutter too when asked, and scrolls
    // each to show it. Not a selection by the user: no mirroring runs.
    void selectPosition(qsizetype position, bool alsoGutter);
    // The line whose row is nearest to a vertical position in the list's viewport; a
    // point below the last row gives the last row.
    std::optional<qsizetype> positionNearest(int viewportY) const;

Q_SIGNALS:
    void rowDoubleClicked();
    void contextMenuRequested(const QPoint& viewportPosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mirrorSelection();
    void scrollBoth(int value);

    PhraseListModel* m_phraseModel = nullptr;
    LineNumberModel* m_lineNumberModel = nullptr;
    QTableView* m_phraseView = nullptr;
    QTableView* m_gutterView = nullptr;
    QScrollBar* m_scrollBar = nullptr;
    bool m_programSelects = false;
};

} // namespace tovalune
