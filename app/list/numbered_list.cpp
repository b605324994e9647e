#include "app/list/numbered_list.h"

#include "app/widgets/row_delegate.h"
#include "phrases/phrase_search.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovalune {

namespace {

QFont listFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    return font;
}

// Selected rows read white on blue in both lists, whether or not they have the focus.
void setSelectionColours(QWidget* view)
{
    QPalette palette = view->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    view->setPalette(palette);
}

// The height of a row that holds Chinese as well as Latin text: the fixed-width font
// has no Chinese glyphs, and the fallback font is taller.
int rowHeight(const QFont& font)
{
    QTextLayout layout(QStringLiteral("中文Ag|"), font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return static_cast<int>(std::ceil(line.height())) + 2;
}

// A one-column table without headers or grid serves as a list: its rows have one fixed
// height, so a refresh of a million rows does no per-row layout (a list view measures
// and places every row), and the gutter's rows stay beside the list's.
QTableView* makeRowView(QWidget* parent, const QString& objectName, RowDelegate::Layout layout)
{
    auto* view = new QTableView(parent);
    view->setObjectName(objectName);
    view->setFont(listFont());
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    // The column header stays "shown" at no height: a hidden header never hears that the
    // view was resized, and the one column must follow the view's width.
    view->horizontalHeader()->setFixedHeight(0);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The column follows the view down to the narrow gutter; the style's minimum section
    // (wider than the gutter in some fonts) would cut its right-aligned numbers.
    view->horizontalHeader()->setMinimumSectionSize(0);
    QHeaderView* rows = view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(rowHeight(view->font()));
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows too long for the pane are cut at its edge, and the whole line is the row's
    // tool tip: a horizontal scrollbar would put the list's rows out of step with the
    // gutter's.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setTextElideMode(Qt::ElideNone);
    view->setItemDelegate(new RowDelegate(layout, view));
    setSelectionColours(view);
    return view;
}

} // namespace

NumberedList::NumberedList(const PhraseLines& lines, QWidget* parent)
    : QWidget(parent)
    , m_lines(lines)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(5);
    m_findBox = new QLineEdit(this);
    m_findBox->setObjectName(QStringLiteral("find_box"));
    m_findBox->setPlaceholderText(QStringLiteral("查找文本或输入码（Ctrl+F）"));
    m_findBox->setClearButtonEnabled(true);
    m_findBox->installEventFilter(this);
    outer->addWidget(m_findBox);
    connect(m_findBox, &QLineEdit::textChanged, this, &NumberedList::applySearch);

    auto* layout = new QHBoxLayout;
    layout->setSpacing(0);
    outer->addLayout(layout, 1);

    m_phraseModel = new PhraseListModel(lines, this);
    m_lineNumberModel = new LineNumberModel(*m_phraseModel, this);
    m_gutterView = makeRowView(this, QStringLiteral("line_numbers"), RowDelegate::Layout::Plain);
    m_gutterView->setModel(m_lineNumberModel);
    m_gutterView->setFrameShape(QFrame::NoFrame);
    QPalette gutterColours = m_gutterView->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        gutterColours.setColor(group, QPalette::Base, QColor(0xf0, 0xf0, 0xf0));
        gutterColours.setColor(group, QPalette::Text, QColor(0x60, 0x63, 0x66));
    }
    m_gutterView->setPalette(gutterColours);
    fitGutterWidth();

    m_phraseView =
        makeRowView(this, QStringLiteral("phrase_list"), RowDelegate::Layout::EntryColumns);
    m_phraseView->setModel(m_phraseModel);

    // The gutter has no border; the same space above and below it as the list's border
    // gives both the same visible rows, so they scroll over the same range.
    auto* gutterBox = new QVBoxLayout;
    const int frame = m_phraseView->frameWidth();
    gutterBox->setContentsMargins(0, frame, 0, frame);
    gutterBox->addWidget(m_gutterView);
    layout->addLayout(gutterBox);
    m_phraseView->viewport()->installEventFilter(this);
    layout->addWidget(m_phraseView, 1);

    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setObjectName(QStringLiteral("list_scrollbar"));
    layout->addWidget(m_scrollBar);

    // The two lists always show the same rows: whichever scrolls (the list scrollbar,
    // the wheel or the keyboard over either list), the other follows, and the list
    // scrollbar mirrors them.
    QScrollBar* listBar = m_phraseView->verticalScrollBar();
    QScrollBar* gutterBar = m_gutterView->verticalScrollBar();
    connect(listBar, &QScrollBar::rangeChanged, m_scrollBar, &QScrollBar::setRange);
    connect(listBar, &QScrollBar::valueChanged, gutterBar, &QScrollBar::setValue);
    connect(listBar, &QScrollBar::valueChanged, m_scrollBar, &QScrollBar::setValue);
    connect(gutterBar, &QScrollBar::valueChanged, listBar, &QScrollBar::setValue);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, &NumberedList::scrollBoth);
    connect(listBar, &QScrollBar::rangeChanged, m_scrollBar,
            [this, listBar] { m_scrollBar->setPageStep(listBar->pageStep()); });

    connect(m_phraseView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &NumberedList::mirrorSelection);
    connect(m_phraseView, &QTableView::doubleClicked, this, &NumberedList::rowDoubleClicked);
}

void NumberedList::fitGutterWidth()
{
    // The widest number of the table (a search shows the table's own numbers), as the
    // gutter's rows write it, plus the margins the style keeps around a row's text.
    const QString widest =
        LineNumberModel::numberText(std::max<qsizetype>(m_lines.size(), 999) - 1);
    const int textMargin = m_gutterView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    const int width = m_gutterView->fontMetrics().horizontalAdvance(widest) + 2 * textMargin + 2;
    if (m_gutterView->width() != width || m_gutterView->minimumWidth() != width)
        m_gutterView->setFixedWidth(width);
}

void NumberedList::focusFindBox()
{
    m_findBox->setFocus(Qt::ShortcutFocusReason);
    m_findBox->selectAll();
}

std::optional<std::vector<qsizetype>> NumberedList::searchResult(bool narrowing) const
{
    const std::string needle = m_findBox->text().toStdString();
    if (needle.empty())
        return std::nullopt;
    if (narrowing && m_phraseModel->isFiltered() && m_shownCurrent &&
        needle.find(m_shownNeedle) != std::string::npos)
        return findLines(m_lines, needle, m_phraseModel->shownPositions());
    return findLines(m_lines, needle);
}

void NumberedList::showTrimmedRows(bool narrowing)
{
    m_phraseModel->refresh(PhraseListModel::RowText::Trimmed, searchResult(narrowing));
    m_showsAsStored = false;
    m_shownNeedle = m_findBox->text().toStdString();
    m_shownCurrent = true;
    m_lineNumberModel->setRowCount(m_phraseModel->rowCount());
    fitGutterWidth();
    m_phraseView->scrollToTop();
    m_gutterView->scrollToTop();
}

void NumberedList::refresh()
{
    showTrimmedRows(false);
}

void NumberedList::applySearch()
{
    // The entry the user picked stays picked when it is still shown.
    const std::optional<qsizetype> picked = selectedPosition();
    showTrimmedRows(true);
    if (picked && m_phraseModel->rowOfPosition(*picked) >= 0)
        selectPosition(*picked, true);
}

void NumberedList::showLinesAsStored(qsizetype numberedRows)
{
    m_phraseModel->refresh(PhraseListModel::RowText::AsStored, searchResult(false));
    m_shownCurrent = true;
    m_showsAsStored = true;
    // Without a search the gutter keeps the numbers from before until the next refresh.
    m_lineNumberModel->setRowCount(m_phraseModel->isFiltered() ? m_phraseModel->rowCount()
                                                               : numberedRows);
}

void NumberedList::endLinesAsStored()
{
    if (m_showsAsStored)
        refresh();
}

void NumberedList::lineChanged(qsizetype position)
{
    m_shownCurrent = false;
    m_phraseModel->rowChanged(position);
}

void NumberedList::linesAppended(qsizetype first, qsizetype count)
{
    // Lines put back inside the table (an undo) move every row after them.
    if (first + count != m_lines.size())
        return refresh();
    m_shownCurrent = false;
    const std::string needle = m_findBox->text().toStdString();
    std::vector<qsizetype> shown;
    if (m_phraseModel->isFiltered()) {
        for (qsizetype position = first; position < first + count; ++position) {
            if (needle.empty() || lineMatches(m_lines[position], needle))
                shown.push_back(position);
        }
    }
    m_phraseModel->rowsAppended(count, shown);
    m_lineNumberModel->rowsAppended(
        m_phraseModel->isFiltered() ? static_cast<qsizetype>(shown.size()) : count);
}

void NumberedList::lineRemoved()
{
    refresh();
}

std::optional<qsizetype> NumberedList::selectedPosition() const
{
    const QModelIndexList selected = m_phraseView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return std::nullopt;
    int row = selected.constFirst().row();
    for (const QModelIndex& index : selected)
        row = std::min(row, index.row());
    const qsizetype position = m_phraseModel->positionOfRow(row);
    return position < 0 ? std::nullopt : std::optional<qsizetype>(position);
}

void NumberedList::selectPosition(qsizetype position, bool alsoGutter)
{
    const QScopedValueRollback guard(m_programSelects, true);
    const int row = m_phraseModel->rowOfPosition(position);
    if (row < 0) {
        m_phraseView->clearSelection();
        return;
    }
    const QModelIndex index = m_phraseModel->index(row);
    m_phraseView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_phraseView->scrollTo(index);
    if (alsoGutter) {
        const QModelIndex number = m_lineNumberModel->index(row);
        m_gutterView->selectionModel()->setCurrentIndex(number,
                                                        QItemSelectionModel::ClearAndSelect);
        m_gutterView->scrollTo(number);
    }
}

void NumberedList::selectPositions(const std::vector<qsizetype>& positions)
{
    if (positions.empty())
        return;
    selectPosition(positions.front(), true);
    const QScopedValueRollback guard(m_programSelects, true);
    // One selection of runs of neighbouring rows, given at once: a merge adds a hundred
    // thousand rows, and a selection made row by row grows with each row it holds.
    QItemSelection phrases;
    QItemSelection numbers;
    QModelIndex last;
    const auto addRun = [&](int first, int end) {
        phrases.select(m_phraseModel->index(first), m_phraseModel->index(end - 1));
        numbers.select(m_lineNumberModel->index(first), m_lineNumberModel->index(end - 1));
    };
    int runStart = -1;
    int runEnd = -1;
    for (const qsizetype position : positions) {
        const int row = m_phraseModel->rowOfPosition(position);
        if (row < 0)
            continue;
        last = m_phraseModel->index(row);
        if (row == runEnd) {
            ++runEnd;
            continue;
        }
        if (runStart >= 0)
            addRun(runStart, runEnd);
        runStart = row;
        runEnd = row + 1;
    }
    if (runStart >= 0)
        addRun(runStart, runEnd);
    m_phraseView->selectionModel()->select(phrases,
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_gutterView->selectionModel()->select(numbers,
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The last row in view, then the first, so that as many as fit are seen.
    if (last.isValid())
        m_phraseView->scrollTo(last);
    m_phraseView->scrollTo(m_phraseModel->index(m_phraseModel->rowOfPosition(positions.front())));
}

std::optional<qsizetype> NumberedList::positionNearest(int viewportY) const
{
    const int rows = m_phraseModel->rowCount();
    if (rows == 0)
        return std::nullopt;
    const QModelIndex index = m_phraseView->indexAt(QPoint(1, viewportY));
    const int row = index.isValid() ? index.row() : viewportY < 0 ? 0 : rows - 1;
    return m_phraseModel->positionOfRow(row);
}

bool NumberedList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_findBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            m_findBox->clear();
            return true;
        }
        // Down or Enter goes to the first result, where the row keys then work.
        if ((key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) &&
            m_phraseModel->rowCount() > 0) {
            const QScopedValueRollback guard(m_programSelects, false);
            m_phraseView->setFocus(Qt::OtherFocusReason);
            const QModelIndex first = m_phraseModel->index(0);
            m_phraseView->selectionModel()->setCurrentIndex(first,
                                                            QItemSelectionModel::ClearAndSelect);
            m_phraseView->scrollTo(first);
            return true;
        }
    }
    if (watched == m_phraseView->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            Q_EMIT contextMenuRequested(mouse->position().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A row the user selects in the list is selected in the gutter as well, and both scroll
// to show it; the selections the program sets itself are left as they are.
void NumberedList::mirrorSelection()
{
    if (m_programSelects)
        return;
    if (const std::optional<qsizetype> position = selectedPosition())
        selectPosition(*position, true);
}

void NumberedList::scrollBoth(int value)
{
    m_phraseView->verticalScrollBar()->setValue(value);
    m_gutterView->verticalScrollBar()->setValue(value);
}

} // namespace tovalune
