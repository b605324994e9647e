// The main window's widgets, their layout and their wiring.

#include "app/editor_widgets.h"
#include "app/phrase_list_model.h"
#include "app/proportional_splitter.h"
#include "app/row_delegate.h"
#include "app/win_gui.h"

#include <QAction>
#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTextLayout>
#include <QVBoxLayout>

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

QPushButton* addButton(QBoxLayout* layout, QWidget* parent, const QString& text,
                       const QString& objectName, int sideMargin = 5)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // Pressing a button leaves the keyboard focus where it was, in the text box say.
    button->setFocusPolicy(Qt::NoFocus);
    layout->addSpacing(sideMargin);
    layout->addWidget(button);
    layout->addSpacing(sideMargin);
    return button;
}

} // namespace

void WinGUI::init_components()
{
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(10, 10, 10, 10);
    // Every change of the window's width goes 1 : 3 to the left and the right pane.
    auto* paned_window = new ProportionalSplitter(1, 3, central);
    paned_window->setObjectName(QStringLiteral("paned_window"));
    paned_window->setChildrenCollapsible(false);
    outer->addWidget(paned_window);
    setCentralWidget(central);

    auto* left_frame = new QWidget(paned_window);
    auto* right_frame = new QWidget(paned_window);
    paned_window->addWidget(left_frame);
    paned_window->addWidget(right_frame);
    paned_window->setStretchFactor(0, 1);
    paned_window->setStretchFactor(1, 3);
    paned_window->setSizes({225, 675});

    init_left_frame(left_frame);
    init_right_frame(right_frame);
    load_format_mode();

    context_menu = new QMenu(this);
    context_menu->setObjectName(QStringLiteral("context_menu"));
    context_menu->addAction(QStringLiteral("编辑"), this, &WinGUI::edit_phrase);
    context_menu->addAction(QStringLiteral("复制"), this, &WinGUI::copy_phrase);
    context_menu->addAction(QStringLiteral("删除"), this, &WinGUI::delete_phrase);

    connect(m_textBox, &PhraseTextBox::pasteRequested, this, &WinGUI::check_auto_fill_weight);
    connect(m_codeBox, &FieldLineEdit::pasteRequested, this, &WinGUI::check_auto_fill_weight);
    m_textBox->installEventFilter(this);
    m_codeBox->installEventFilter(this);

    init_menus();
}

void WinGUI::init_left_frame(QWidget* leftFrame)
{
    auto* layout = new QVBoxLayout(leftFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* heading = new QLabel(QStringLiteral("现在有的短语表"), leftFrame);
    heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(heading);
    layout->addSpacing(5);

    auto* lists = new QHBoxLayout;
    lists->setSpacing(0);
    layout->addLayout(lists, 1);

    m_lineNumberModel = new LineNumberModel(this);
    line_numbers = makeRowView(leftFrame, QStringLiteral("line_numbers"));
    line_numbers->setModel(m_lineNumberModel);
    line_numbers->setFrameShape(QFrame::NoFrame);
    QPalette gutterColours = line_numbers->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        gutterColours.setColor(group, QPalette::Base, QColor(0xf0, 0xf0, 0xf0));
        gutterColours.setColor(group, QPalette::Text, QColor(0x60, 0x63, 0x66));
    }
    line_numbers->setPalette(gutterColours);
    // Four characters plus the margins the style keeps around a row's text.
    const int textMargin = line_numbers->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    line_numbers->setFixedWidth(line_numbers->fontMetrics().horizontalAdvance(u'0') * 4 +
                                2 * textMargin + 2);

    m_phraseModel = new PhraseListModel(phrases, this);
    m_phraseList = makeRowView(leftFrame, QStringLiteral("phrase_list"));
    m_phraseList->setModel(m_phraseModel);

    // The gutter has no border; the same space above and below it as the list's border
    // gives both the same visible rows, so they scroll over the same range.
    auto* gutterBox = new QVBoxLayout;
    const int frame = m_phraseList->frameWidth();
    gutterBox->setContentsMargins(0, frame, 0, frame);
    gutterBox->addWidget(line_numbers);
    lists->addLayout(gutterBox);
    m_phraseList->viewport()->installEventFilter(this);
    lists->addWidget(m_phraseList, 1);

    m_listScrollBar = new QScrollBar(Qt::Vertical, leftFrame);
    m_listScrollBar->setObjectName(QStringLiteral("list_scrollbar"));
    lists->addWidget(m_listScrollBar);

    // The two lists always show the same rows: whichever scrolls (the list scrollbar,
    // the wheel or the keyboard over either list), the other follows, and the list
    // scrollbar mirrors them.
    QScrollBar* listBar = m_phraseList->verticalScrollBar();
    QScrollBar* gutterBar = line_numbers->verticalScrollBar();
    connect(listBar, &QScrollBar::rangeChanged, m_listScrollBar, &QScrollBar::setRange);
    connect(listBar, &QScrollBar::valueChanged, gutterBar, &QScrollBar::setValue);
    connect(listBar, &QScrollBar::valueChanged, m_listScrollBar, &QScrollBar::setValue);
    connect(gutterBar, &QScrollBar::valueChanged, listBar, &QScrollBar::setValue);
    connect(m_listScrollBar, &QScrollBar::valueChanged, this, &WinGUI::on_scroll);
    connect(listBar, &QScrollBar::rangeChanged, m_listScrollBar,
            [this, listBar] { m_listScrollBar->setPageStep(listBar->pageStep()); });

    connect(m_phraseList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &WinGUI::on_select);
    connect(m_phraseList, &QTableView::doubleClicked, this, &WinGUI::on_double_click);
}

void WinGUI::init_right_frame(QWidget* rightFrame)
{
    auto* layout = new QVBoxLayout(rightFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top_button_frame = new QHBoxLayout;
    top_button_frame->setSpacing(0);
    layout->addLayout(top_button_frame);
    layout->addSpacing(10);
    connect(addButton(top_button_frame, rightFrame, QStringLiteral("导入"),
                      QStringLiteral("import_button")),
            &QPushButton::clicked, this, &WinGUI::import_phrases);
    connect(addButton(top_button_frame, rightFrame, QStringLiteral("保存"),
                      QStringLiteral("save_button")),
            &QPushButton::clicked, this, &WinGUI::save_phrases);
    connect(addButton(top_button_frame, rightFrame, QStringLiteral("另存为"),
                      QStringLiteral("save_as_button")),
            &QPushButton::clicked, this, &WinGUI::save_as_phrases);

    auto* formatGroup = new QHBoxLayout;
    formatGroup->setSpacing(0);
    top_button_frame->addSpacing(20);
    top_button_frame->addLayout(formatGroup);
    top_button_frame->addSpacing(20);
    top_button_frame->addStretch(1);
    m_formatButtons = new QButtonGroup(this);
    const auto addRadio = [&](const QString& text, const QString& name, int value) {
        auto* radio = new QRadioButton(text, rightFrame);
        radio->setObjectName(name);
        formatGroup->addSpacing(5);
        formatGroup->addWidget(radio);
        formatGroup->addSpacing(5);
        m_formatButtons->addButton(radio, value);
        return radio;
    };
    rb_format1 = addRadio(QStringLiteral("所有行不加空格"), QStringLiteral("rb_format1"), 1);
    rb_format2 = addRadio(QStringLiteral("所有行前加空格"), QStringLiteral("rb_format2"), 2);
    rb_format3 = addRadio(QStringLiteral("首行以外加空格"), QStringLiteral("rb_format3"), 3);
    rb_format1->setChecked(true);
    // Every click runs the command, also on the button already selected.
    connect(m_formatButtons, &QButtonGroup::idClicked, this, [this](int value) {
        format_var = value;
        change_format_mode();
    });

    auto* control_frame = new QHBoxLayout;
    control_frame->setSpacing(0);
    layout->addSpacing(10);
    layout->addLayout(control_frame);
    layout->addSpacing(10);
    connect(addButton(control_frame, rightFrame, QStringLiteral("确认修改"),
                      QStringLiteral("confirm_button")),
            &QPushButton::clicked, this, &WinGUI::confirm_edit);
    connect(addButton(control_frame, rightFrame, QStringLiteral("清空编辑"),
                      QStringLiteral("clear_button")),
            &QPushButton::clicked, this, &WinGUI::clear_editor);
    connect(addButton(control_frame, rightFrame, QStringLiteral("一键整理"),
                      QStringLiteral("organize_button")),
            &QPushButton::clicked, this, &WinGUI::sort_by_content);
    connect(addButton(control_frame, rightFrame, QStringLiteral("添加本条所有键码"),
                      QStringLiteral("add_all_codes_button")),
            &QPushButton::clicked, this, &WinGUI::add_all_codes);
    control_frame->addStretch(1);
    m_countLabel = new QLabel(QStringLiteral("共 0 条短语"), rightFrame);
    m_countLabel->setObjectName(QStringLiteral("count_label"));
    control_frame->addWidget(m_countLabel);
    status_label = new QLabel(rightFrame);
    status_label->setObjectName(QStringLiteral("status_label"));
    status_label->setFont(QFont(QStringLiteral("Segoe UI"), 12));
    control_frame->addSpacing(5);
    control_frame->addWidget(status_label);
    control_frame->addSpacing(5);

    auto* input_frame = new QVBoxLayout;
    input_frame->setSpacing(0);
    layout->addSpacing(10);
    layout->addLayout(input_frame);
    layout->addSpacing(10);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(0);
    input_frame->addLayout(fieldRow);
    const auto addField = [&](const QString& label, const QString& name) {
        fieldRow->addWidget(new QLabel(label, rightFrame));
        auto* box = new FieldLineEdit(rightFrame);
        box->setObjectName(name);
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(u'0') * 15 + 12);
        fieldRow->addSpacing(5);
        fieldRow->addWidget(box);
        fieldRow->addSpacing(5);
        return box;
    };
    m_codeBox = addField(QStringLiteral("输入码"), QStringLiteral("code_box"));
    fieldRow->addSpacing(20);
    m_weightBox = addField(QStringLiteral("权重"), QStringLiteral("weight_box"));
    fieldRow->addStretch(1);

    auto* button_frame = new QHBoxLayout;
    button_frame->setSpacing(0);
    input_frame->addSpacing(10);
    input_frame->addLayout(button_frame);
    input_frame->addSpacing(10);
    const struct {
        const char16_t* label;
        const char16_t* name;
        std::optional<QString> (WinGUI::*rule)();
    } codingButtons[] = {
        {u"识别头2字4键", u"rule_2chars_button", &WinGUI::auto_recognize_2chars},
        {u"识别头3字6键", u"rule_3chars_button", &WinGUI::auto_recognize_3chars},
        {u"识别头4字4键", u"rule_4chars_first_button", &WinGUI::auto_recognize_4chars_first},
        {u"识别头4字8键", u"rule_4chars_button", &WinGUI::auto_recognize_4chars},
        {u"识别123码6键", u"rule_123chars_button", &WinGUI::auto_recognize_123chars},
    };
    for (const auto& coding : codingButtons) {
        QPushButton* button = addButton(button_frame, rightFrame, QString::fromUtf16(coding.label),
                                        QString::fromUtf16(coding.name));
        connect(button, &QPushButton::clicked, this,
                [this, rule = coding.rule] { (this->*rule)(); });
    }
    button_frame->addStretch(1);

    m_textBox = new PhraseTextBox(rightFrame);
    m_textBox->setObjectName(QStringLiteral("text_box"));
    m_textBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_textBox, 1);
}

void WinGUI::on_select()
{
    if (m_programSelects)
        return;
    const std::optional<qsizetype> row = selected_row();
    if (!row)
        return;
    select_row(*row, true);
}

void WinGUI::on_scroll(int value)
{
    m_phraseList->verticalScrollBar()->setValue(value);
    line_numbers->verticalScrollBar()->setValue(value);
}

bool WinGUI::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_phraseList->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            show_context_menu(mouse->position().toPoint());
            return true;
        }
    }
    if ((watched == m_textBox || watched == m_codeBox) && event->type() == QEvent::KeyRelease)
        check_auto_fill_weight();
    return QMainWindow::eventFilter(watched, event);
}

std::optional<qsizetype> WinGUI::selected_row() const
{
    const QModelIndexList selected = m_phraseList->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return std::nullopt;
    int row = selected.constFirst().row();
    for (const QModelIndex& index : selected)
        row = std::min(row, index.row());
    return row;
}

void WinGUI::select_row(qsizetype row, bool alsoGutter)
{
    const QScopedValueRollback guard(m_programSelects, true);
    const QModelIndex index = m_phraseModel->index(static_cast<int>(row));
    m_phraseList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_phraseList->scrollTo(index);
    if (alsoGutter) {
        const QModelIndex number = m_lineNumberModel->index(static_cast<int>(row));
        line_numbers->selectionModel()->setCurrentIndex(number,
                                                        QItemSelectionModel::ClearAndSelect);
        line_numbers->scrollTo(number);
    }
}

} // namespace tovalune
