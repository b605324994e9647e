#include "app/numbered_list.h"

#include "app/row_delegate.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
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
QTableView* makeRowView(QWidget* parent, const QString& objectName)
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
    view->setItemDelegate(new RowDelegate(view));
    setSelectionColours(view);
    return view;
}

} // namespace

NumberedList::NumberedList(const PhraseLines& lines, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_lineNumberModel = new LineNumberModel(this);
    m_gutterView = makeRowView(this, QStringLiteral("line_numbers"));
    m_gutterView->setModel(m_lineNumberModel);
    m_gutterView->setFrameShape(QFrame::NoFrame);
    QPalette gutterColours = m_gutterView->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        gutterColours.setColor(group, QPalette::Base, QColor(0xf0, 0xf0, 0xf0));
        gutterColours.setColor(group, QPalette::Text, QColor(0x60, 0x63, 0x66));
    }
    m_gutterView->setPalette(gutterColours);
    // Four characters plus the margins the style keeps around a row's text.
    const int textMargin = m_gutterView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    m_gutterView->setFixedWidth(m_gutterView->fontMetrics().horizontalAdvance(u'0') * 4 +
                                2 * textMargin + 2);

    m_phraseModel = new PhraseListModel(lines, this);
    m_phraseView = makeRowView(this, QStringLiteral("phrase_list"));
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

void NumberedList::refresh()
{
    m_phraseModel->refresh();
    m_lineNumberModel->setRowCount(m_phraseModel->rowCount());
    m_phraseView->scrollToTop();
    m_gutterView->scrollToTop();
}

void NumberedList::showLinesAsStored()
{
    m_phraseModel->refresh(PhraseListModel::RowText::AsStored);
}

void NumberedList::lineChanged(qsizetype position)
{
    m_phraseModel->rowChanged(position);
}

void NumberedList::lineAppended()
{
    m_phraseModel->rowAppended();
    m_lineNumberModel->rowAppended();
}

std::optional<qsizetype> NumberedList::selectedPosition() const
{
    const QModelIndexList selected = m_phraseView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return std::nullopt;
    int row = selected.constFirst().row();
    for (const QModelIndex& index : selected)
        row = std::min(row, index.row());
    return row;
}

void NumberedList::selectPosition(qsizetype position, bool alsoGutter)
{
    const QScopedValueRollback guard(m_programSelects, true);
    const QModelIndex index = m_phraseModel->index(static_cast<int>(position));
    m_phraseView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_phraseView->scrollTo(index);
    if (alsoGutter) {
        const QModelIndex number = m_lineNumberModel->index(static_cast<int>(position));
        m_gutterView->selectionModel()->setCurrentIndex(number,
                                                        QItemSelectionModel::ClearAndSelect);
        m_gutterView->scrollTo(number);
    }
}

std::optional<qsizetype> NumberedList::positionNearest(int viewportY) const
{
    const int rows = m_phraseModel->rowCount();
    if (rows == 0)
        return std::nullopt;
    const QModelIndex index = m_phraseView->indexAt(QPoint(1, viewportY));
    if (index.isValid())
        return index.row();
    return viewportY < 0 ? 0 : rows - 1;
}

bool NumberedList::eventFilter(QObject* watched, QEvent* event)
{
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
