// The main window's widgets, their layout and their wiring.

#include "app/check/phrase_checker.h"
#include "app/editor/code_preview_line.h"
#include "app/editor/edit_commands.h"
#include "app/editor/editor_pane.h"
#include "app/list/count_label.h"
#include "app/list/numbered_list.h"
#include "app/status/status_notices.h"
#include "app/widgets/proportional_splitter.h"
#include "app/widgets/row_buttons.h"
#include "app/window/win_gui.h"
#include "wubi/coding_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace tovalune {

// Builds the main window and wires its signals to the methods that answer them. The splitter comes
// first, then the left pane with the phrase list, the right pane with the editor and the buttons,
// and last the status bar with its notices. The editor is one object whose parts are placed piece
// by piece into the rows of the right pane, so the order of the calls decides what stands where.
// load_code_words can run only after this, since it hands the words to the preview made here.
void WinGUI::init_components()
{
    // Widgets are made with a parent, so Qt deletes them with the window; layouts made without one
    // get theirs from addLayout.
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(10, 10, 10, 10);
    // Every change of the window's width goes 1 : 3 to the left and the right pane.
    auto* paned_window = new ProportionalSplitter(1, 3, central);
    paned_window->setObjectName(QStringLiteral("paned_window"));
    // Dragging the handle cannot shrink a pane to nothing.
    paned_window->setChildrenCollapsible(false);
    outer->addWidget(paned_window);
    setCentralWidget(central);

    auto* left_frame = new QWidget(paned_window);
    auto* right_frame = new QWidget(paned_window);
    // The order gives the left pane index 0 and the right pane index 1, which the stretch factors
    // and sizes below rely on.
    paned_window->addWidget(left_frame);
    paned_window->addWidget(right_frame);
    paned_window->setStretchFactor(0, 1);
    paned_window->setStretchFactor(1, 3);
    // 225 to 675 is the same 1 : 3. QSplitter treats the sizes as weights when the real width
    // differs, so 1200 pixels would be shared as about 300 and 900.
    paned_window->setSizes({225, 675});

    // m_notices is set only after both panes are filled, so nothing that runs in these two calls
    // may show a notice.
    init_left_frame(left_frame);
    init_right_frame(right_frame);

    statusBar()->setObjectName(QStringLiteral("status_bar"));
    // One widget holds everything the status bar shows, so that nothing is drawn over
    // anything else; the notices that last stand above the list, as wide as the window.
    m_notices = new StatusNotices(statusBar());
    statusBar()->addWidget(m_notices, 1);
    // The splitter is already in the layout, so position 0 is what puts the message bar above it.
    outer->insertWidget(0, m_notices->messageBar());
}

void WinGUI::init_left_frame(QWidget* leftFrame)
{
    auto* layout = new QVBoxLayout(leftFrame);
    // The outer layout already keeps 10 pixels around the window, so the pane adds none.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* heading = new QLabel(QStringLiteral("现在有的短语表"), leftFrame);
    heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(heading);
    layout->addSpacing(5);

    // m_document is used here and for the widgets on the right, so it must exist before the window
    // is laid out.
    m_numberedList = new NumberedList(m_document->lines(), leftFrame);
    m_numberedList->setObjectName(QStringLiteral("numbered_list"));
    // The stretch gives the list all the height the heading leaves.
    layout->addWidget(m_numberedList, 1);
    connect(m_numberedList, &NumberedList::rowDoubleClicked, this, &WinGUI::on_double_click);
    connect(m_numberedList, &NumberedList::contextMenuRequested, this, &WinGUI::show_context_menu);
}

void WinGUI::init_right_frame(QWidget* rightFrame)
{
    // The editor's widgets first: the keyboard focus goes through them in the order they
    // are made.
    m_editor = new EditorPane(rightFrame);
    connect(m_editor, &EditorPane::formatModeClicked, this, &WinGUI::change_format_mode);
    // The index from the pane goes straight into kCodingRules without a range check, so the pane
    // must number its requests in the order of that table. m_edit is looked up at the click, not
    // now, so it may be created after this method has run.
    connect(m_editor, &EditorPane::codingRuleRequested, this,
            [this](int index) { m_edit->applyCodingRule(kCodingRules[std::size_t(index)]); });
    connect(m_editor, &EditorPane::confirmClicked, this, &WinGUI::confirm_edit);
    connect(m_editor, &EditorPane::clearClicked, this, &WinGUI::clear_editor);
    // What Rime will offer for the code, following the editor and the table.
    m_preview = new CodePreviewLine(m_document, m_editor, rightFrame);

    auto* layout = new QVBoxLayout(rightFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top_button_frame = new QHBoxLayout;
    top_button_frame->setSpacing(0);
    layout->addLayout(top_button_frame);
    layout->addSpacing(10);
    connect(addRowButton(top_button_frame, rightFrame, QStringLiteral("导入"),
                         QStringLiteral("import_button")),
            &QPushButton::clicked, this, &WinGUI::import_phrases);
    connect(addRowButton(top_button_frame, rightFrame, QStringLiteral("保存"),
                         QStringLiteral("save_button")),
            &QPushButton::clicked, this, &WinGUI::save_phrases);
    connect(addRowButton(top_button_frame, rightFrame, QStringLiteral("另存为"),
                         QStringLiteral("save_as_button")),
            &QPushButton::clicked, this, &WinGUI::save_as_phrases);

    auto* formatGroup = new QHBoxLayout;
    formatGroup->setSpacing(0);
    top_button_frame->addSpacing(20);
    top_button_frame->addLayout(formatGroup);
    top_button_frame->addSpacing(20);
    // Takes up the spare width, which keeps the buttons at the left.
    top_button_frame->addStretch(1);
    // The group already has its place between the two gaps, so filling it now does not change the
    // order of the row.
    m_editor->placeFormatButtons(formatGroup);

    auto* control_frame = new QHBoxLayout;
    control_frame->setSpacing(0);
    // Adds to the 10 put after the top row: as the layout's own spacing is 0, the rows stand 20
    // pixels apart.
    layout->addSpacing(10);
    layout->addLayout(control_frame);
    layout->addSpacing(10);
    // The editor's own buttons go in first and so stand to the left of the two added below.
    m_editor->placeEditButtons(control_frame);
    connect(addRowButton(control_frame, rightFrame, QStringLiteral("一键整理"),
                         QStringLiteral("organize_button")),
            &QPushButton::clicked, this, &WinGUI::sort_by_content);
    connect(addRowButton(control_frame, rightFrame, QStringLiteral("添加本条所有键码"),
                         QStringLiteral("add_all_codes_button")),
            &QPushButton::clicked, this, &WinGUI::add_all_codes);
    // Pushes the count and the status label to the right end of the row.
    control_frame->addStretch(1);
    m_countLabel = new CountLabel(m_document, rightFrame);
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
    m_editor->placeFields(fieldRow);
    // Placed between the fields and the coding buttons, so the preview stands right under the code
    // it describes.
    m_preview->place(input_frame);

    auto* button_frame = new QHBoxLayout;
    button_frame->setSpacing(0);
    input_frame->addSpacing(10);
    input_frame->addLayout(button_frame);
    input_frame->addSpacing(10);
    m_editor->placeCodingButtons(button_frame);

    // Given the pane's own layout and placed last, so the text box stands below all the rows.
    m_editor->placeTextBox(layout);
}

void WinGUI::load_code_words()
{
    try {
        wubi_dict.indexWords();
    } catch (const std::exception&) {
        // The Wubi table's own failures are reported when it is loaded; without its
        // words the preview only leaves them out.
    }
    // Outside the try, so the preview and the checker are set up even when indexing the words has
    // failed.
    m_preview->setWubiWords(wubi_dict.words());
    m_checker->setOptions(phrase_check_options());
}

} // namespace tovalune
