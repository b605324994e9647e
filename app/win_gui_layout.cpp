// The main window's widgets, their layout and their wiring.

#include "app/editor_widgets.h"
#include "app/numbered_list.h"
#include "app/proportional_splitter.h"
#include "app/win_gui.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace tovalune {

namespace {

// Builds the central area of the main window and wires its widgets to the commands of WinGUI.
// init_components is the entry: it makes a splitter, lets init_left_frame put the numbered list on
// one side and init_right_frame the buttons, fields and text box on the other, then adds the
// context menu and hands over to init_menus. User actions leave as Qt signals straight to command
// methods. Edits go through m_previewTimer to the preview instead, and eventFilter adds the key
// releases of two boxes. The order matters, because later steps use widgets that earlier ones
// store in members.
QPushButton* addButton(QBoxLayout* layout, QWidget* parent, const QString& text,
                       const QString& objectName, int sideMargin = 5)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // Pressing a button leaves the keyboard focus where it was, in the text box say.
    button->setFocusPolicy(Qt::NoFocus);
    // The margin goes on both sides. The button rows have a spacing of 0, so with the default of 5
    // two neighbouring buttons stand 5 + 5 = 10 pixels apart.
    layout->addSpacing(sideMargin);
    layout->addWidget(button);
    layout->addSpacing(sideMargin);
    return button;
}

} // namespace

// Runs the build in the order the members need: the panes first, then whatever dereferences the
// widgets in them, and init_menus at the end.
void WinGUI::init_components()
{
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(10, 10, 10, 10);
    // Every change of the window's width goes 1 : 3 to the left and the right pane.
    auto* paned_window = new ProportionalSplitter(1, 3, central);
    paned_window->setObjectName(QStringLiteral("paned_window"));
    // Without this a pane could be dragged down to no width and disappear from view.
    paned_window->setChildrenCollapsible(false);
    outer->addWidget(paned_window);
    setCentralWidget(central);

    auto* left_frame = new QWidget(paned_window);
    auto* right_frame = new QWidget(paned_window);
    paned_window->addWidget(left_frame);
    paned_window->addWidget(right_frame);
    paned_window->setStretchFactor(0, 1);
    paned_window->setStretchFactor(1, 3);
    // QSplitter treats these as relative weights when its real width differs from their sum. 225
    // and 675 give the same 1 : 3 as the stretch factors.
    paned_window->setSizes({225, 675});

    // Both panes must be complete before the lines below: m_textBox and m_codeBox, which are
    // connected and filtered there, are created in init_right_frame.
    init_left_frame(left_frame);
    init_right_frame(right_frame);
    load_format_mode();

    context_menu = new QMenu(this);
    context_menu->setObjectName(QStringLiteral("context_menu"));
    context_menu->addAction(QStringLiteral("编辑"), this, &WinGUI::edit_phrase);
    context_menu->addAction(QStringLiteral("复制"), this, &WinGUI::copy_phrase);
    context_menu->addAction(QStringLiteral("删除"), this, &WinGUI::delete_phrase);

    // Text pasted with the mouse releases no key, so eventFilter alone would miss it. m_weightBox
    // has neither this connection nor the filter: only the text and the code lead to the weight
    // check.
    connect(m_textBox, &PhraseTextBox::pasteRequested, this, &WinGUI::check_auto_fill_weight);
    connect(m_codeBox, &FieldLineEdit::pasteRequested, this, &WinGUI::check_auto_fill_weight);
    m_textBox->installEventFilter(this);
    m_codeBox->installEventFilter(this);

    // This does more than fill menus: it also creates m_notices and runs the remaining init steps.
    // Nothing that calls show_notice may run before it.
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

    m_numberedList = new NumberedList(phrases, leftFrame);
    m_numberedList->setObjectName(QStringLiteral("numbered_list"));
    // The gutter comes from the list widget, which is why only m_numberedList is added to the
    // layout.
    line_numbers = m_numberedList->gutterView();
    // With a stretch of 1 against the heading's 0, the list takes all the height that is left.
    layout->addWidget(m_numberedList, 1);
    connect(m_numberedList, &NumberedList::rowDoubleClicked, this, &WinGUI::on_double_click);
    connect(m_numberedList, &NumberedList::contextMenuRequested, this, &WinGUI::show_context_menu);
}

// Fills the pane from top to bottom, and the order of the addLayout and addWidget calls is the
// order on screen. Each row's layout is attached to its parent layout before it is filled, while
// the widgets get rightFrame as their parent directly.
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
    // The value becomes the button's id in the group and comes back as the argument of idClicked:
    // a click on the third radio button delivers 3.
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
    // setChecked emits no click signal, so this preselection neither writes format_var nor runs
    // change_format_mode. load_format_mode runs after this method has returned.
    rb_format1->setChecked(true);
    // Every click runs the command, also on the button already selected.
    connect(m_formatButtons, &QButtonGroup::idClicked, this, [this](int value) {
        // Stored before the call because change_format_mode takes no argument.
        format_var = value;
        change_format_mode();
    });

    auto* control_frame = new QHBoxLayout;
    control_frame->setSpacing(0);
    layout->addSpacing(10);
    layout->addLayout(control_frame);
    layout->addSpacing(10);
    // Kept in a member because update_edit_indicator changes its tooltip, depending on whether
    // confirming replaces an entry or adds one.
    m_confirmButton = addButton(control_frame, rightFrame, QStringLiteral("确认修改"),
                                QStringLiteral("confirm_button"));
    connect(m_confirmButton, &QPushButton::clicked, this, &WinGUI::confirm_edit);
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
    // Stands until update_phrase_count replaces it with the total and the number of distinct
    // contents.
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
        // Wide enough for 15 digits plus 12 pixels: with digits 8 pixels wide that is 8 * 15 + 12
        // = 132.
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(u'0') * 15 + 12);
        fieldRow->addSpacing(5);
        fieldRow->addWidget(box);
        fieldRow->addSpacing(5);
        return box;
    };
    m_codeBox = addField(QStringLiteral("输入码"), QStringLiteral("code_box"));
    fieldRow->addSpacing(20);
    m_weightBox = addField(QStringLiteral("权重"), QStringLiteral("weight_box"));
    fieldRow->addSpacing(20);
    // Which entry 确认修改 will replace, while one is loaded for change.
    m_editIndicator = new QLabel(rightFrame);
    m_editIndicator->setObjectName(QStringLiteral("edit_indicator"));
    m_editIndicator->setStyleSheet(QStringLiteral("color: #0b5cad; font-weight: bold;"));
    // Stays hidden until update_edit_indicator finds an edit position that still lies within the
    // table.
    m_editIndicator->hide();
    fieldRow->addWidget(m_editIndicator);
    fieldRow->addStretch(1);

    // What Rime will offer for the code, updated once per event that changed a box.
    m_codePreview = new QLabel(rightFrame);
    m_codePreview->setObjectName(QStringLiteral("code_preview"));
    // A QLabel otherwise guesses the format, and a phrase that contains markup would be rendered
    // instead of shown as typed.
    m_codePreview->setTextFormat(Qt::PlainText);
    input_frame->addSpacing(5);
    input_frame->addWidget(m_codePreview);
    m_codeWarnings = new QLabel(rightFrame);
    m_codeWarnings->setObjectName(QStringLiteral("code_warnings"));
    m_codeWarnings->setTextFormat(Qt::PlainText);
    m_codeWarnings->setStyleSheet(QStringLiteral("color: #b35c00;"));
    // A hidden label takes no room in the layout. update_code_preview shows it only while there
    // are warnings.
    m_codeWarnings->hide();
    input_frame->addWidget(m_codeWarnings);
    // Must exist before the connections to schedule_code_preview, which uses it without a null
    // test.
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    // An interval of 0 fires once control is back in the event loop, so update_code_preview reads
    // the boxes after the current event has finished changing them.
    m_previewTimer->setInterval(0);
    connect(m_previewTimer, &QTimer::timeout, this, &WinGUI::update_code_preview);
    connect(m_codeBox, &QLineEdit::textChanged, this, &WinGUI::schedule_code_preview);
    connect(m_weightBox, &QLineEdit::textChanged, this, &WinGUI::schedule_code_preview);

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
        // The member pointer is copied into the lambda, since codingButtons is a local array and
        // gone before the first click. The returned optional is dropped: a rule's effect on the
        // editor has to come from the rule itself.
        connect(button, &QPushButton::clicked, this,
                [this, rule = coding.rule] { (this->*rule)(); });
    }
    button_frame->addStretch(1);

    m_textBox = new PhraseTextBox(rightFrame);
    m_textBox->setObjectName(QStringLiteral("text_box"));
    m_textBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(m_textBox, &QPlainTextEdit::textChanged, this, &WinGUI::schedule_code_preview);
    layout->addWidget(m_textBox, 1);
    // Called last, when fieldRow already ends in a stretch: whatever is appended to the row from
    // here on stands at its right end.
    init_standard_code(rightFrame, fieldRow);
}

// Reacts to the release rather than the press, because by then the box already holds the typed
// character. The event is always passed on to the base class, so watching a box does not take keys
// away from it.
bool WinGUI::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_textBox || watched == m_codeBox) && event->type() == QEvent::KeyRelease)
        check_auto_fill_weight();
    return QMainWindow::eventFilter(watched, event);
}

std::optional<qsizetype> WinGUI::selected_row() const
{
    return m_numberedList->selectedPosition();
}

// Does no range check of its own. apply_table_from_history, for one, tests the row against
// phrases.size() before it calls this.
void WinGUI::select_row(qsizetype row, bool alsoGutter)
{
    m_numberedList->selectPosition(row, alsoGutter);
}

} // namespace tovalune
