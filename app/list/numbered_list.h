#pragma once

// The phrase list with its line-number gutter, the one scrollbar that drives both and
// the search field above them: one widget that keeps the two views on the same rows,
// mirrors the user's selection into the gutter, shows only the lines found while a
// search is on, and answers in positions of the table whatever rows are shown.

#include "app/list/phrase_list_model.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLineEdit;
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
    QLineEdit* findBox() const { return m_findBox; }

    // Puts the keyboard focus into the search field with its text selected.
    void focusFindBox();

    // Shows every line of the table again with its number (only the lines found, while a
    // search is on): nothing selected, the first row at the top.
    void refresh();
    // Shows the lines as stored, line ends included, beside the numbers of the
    // `numberedRows` rows shown before (the rows found, while a search is on).
    void showLinesAsStored(qsizetype numberedRows);
    // Shows the lines trimmed and numbered again, if they are still shown as stored.
    void endLinesAsStored();
    // The rows follow the table's changes: a changed line, lines added at the end, a line
    // removed (the list is shown again from the top).
    void lineChanged(qsizetype position);
    void linesAppended(qsizetype first, qsizetype count);
    void lineRemoved();

    // The position in the table of the selected row (the lowest, should there be more).
    std::optional<qsizetype> selectedPosition() const;
    // Selects the line's row in the list, and in the gutter too when asked, and scrolls
    // each to show it; a line the search hides leaves no row selected. Not a selection
    // by the user: no mirroring runs.
    void selectPosition(qsizetype position, bool alsoGutter);
    // Selects the rows of `positions` (in both lists) and brings them into view, the first
    // one current: what a command has just added.
    void selectPositions(const std::vector<qsizetype>& positions);
    // The line whose row is nearest to a vertical position in the list's viewport; a
    // point below the last row gives the last row.
    std::optional<qsizetype> positionNearest(int viewportY) const;

Q_SIGNALS:
    void rowDoubleClicked();
    void contextMenuRequested(const QPoint& viewportPosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applySearch();
    // The table's trimmed rows that the find box's text picks, from the top; `narrowing`
    // may search only the rows shown (see searchResult).
    void showTrimmedRows(bool narrowing);
    std::optional<std::vector<qsizetype>> searchResult(bool narrowing) const;
    void mirrorSelection();
    void scrollBoth(int value);
    // The gutter is as wide as the table's largest line number.
    void fitGutterWidth();

    PhraseListModel* m_phraseModel = nullptr;
    LineNumberModel* m_lineNumberModel = nullptr;
    QTableView* m_phraseView = nullptr;
    QTableView* m_gutterView = nullptr;
    QScrollBar* m_scrollBar = nullptr;
    QLineEdit* m_findBox = nullptr;
    const PhraseLines& m_lines;
    // The needle of the rows shown, and whether the table is unchanged since they were
    // found, so that a longer needle need look only at them.
    std::string m_shownNeedle;
    bool m_shownCurrent = false;
    bool m_programSelects = false;
    bool m_showsAsStored = false;
};

} // namespace tovalune
