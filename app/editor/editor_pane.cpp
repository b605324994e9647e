/*
 * Builds and drives the input widgets for one entry. The constructor makes them under the given
 * parent and wires them up, and the place functions later put them into layouts. Edits in the
 * boxes go out as fieldsChanged, and a change of the text also starts a timer that works out the
 * standard code anew. Confirm, clear and coding clicks go out as signals, while a format click is
 * also remembered until applyClickedFormatMode puts it in use. Key releases, pastes and a click on
 * the standard code lead to autoFillWeight, which fills in a blank weight.
 */
#include "app/editor/editor_pane.h"

#include "app/widgets/editor_widgets.h"
#include "app/widgets/plain_tool_tip.h"
#include "app/widgets/row_buttons.h"
#include "base/unicode_text.h"
#include "phrases/phrase_line.h"
#include "wubi/standard_code.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace tovalune {

// The order matters: the constructor pairs each label with the object name at the same index and
// emits that index in codingRuleRequested.
const std::array<const char16_t*, 5> kCodingRuleLabels = {
    u"识别头2字4键", u"识别头3字6键", u"识别头4字4键", u"识别头4字8键", u"识别123码6键",
};

namespace {

// Trims a copy, so a box holding just spaces counts as empty while its own content stays
// untouched.
QString boxText(const QString& content)
{
    return text::trimmed(content).toString();
}

} // namespace

EditorPane::EditorPane(QWidget* parent)
    : QObject(parent)
{
    // Made in the order the keyboard focus goes through them: the format buttons, the
    // code, the weight, the text.
    m_formatButtons = new QButtonGroup(this);
    const struct {
        const char16_t* label;
        const char16_t* name;
    } formats[] = {
        {u"所有行不加空格", u"rb_format1"},
        {u"所有行前加空格", u"rb_format2"},
        {u"首行以外加空格", u"rb_format3"},
    };
    for (int i = 0; i < int(m_formatRadios.size()); ++i) {
        auto* radio = new QRadioButton(QString::fromUtf16(formats[i].label), parent);
        radio->setObjectName(QString::fromUtf16(formats[i].name));
        // Ids start at 1 because they are the format modes themselves: index 0 becomes mode 1,
        // index 2 becomes mode 3. setFormatMode finds a button by the same id.
        m_formatButtons->addButton(radio, i + 1);
        m_formatRadios[std::size_t(i)] = radio;
    }
    // Agrees with the initial value 1 of m_formatMode and m_clickedFormatMode.
    m_formatRadios[0]->setChecked(true);
    // Every click is the user's choice, also on the button already selected.
    connect(m_formatButtons, &QButtonGroup::idClicked, this, [this](int mode) {
        // m_formatMode keeps the old mode here, so a slot of formatModeClicked can still compare
        // the two before applying the click.
        m_clickedFormatMode = mode;
        Q_EMIT formatModeClicked(mode);
    });

    m_confirmButton =
        makeRowButton(QStringLiteral("确认修改"), QStringLiteral("confirm_button"), parent);
    connect(m_confirmButton, &QPushButton::clicked, this, &EditorPane::confirmClicked);
    m_clearButton =
        makeRowButton(QStringLiteral("清空编辑"), QStringLiteral("clear_button"), parent);
    connect(m_clearButton, &QPushButton::clicked, this, &EditorPane::clearClicked);

    const auto makeField = [parent](const QString& name) {
        auto* box = new FieldLineEdit(parent);
        box->setObjectName(name);
        // Room for 15 digits plus 12 pixels: with digits 8 pixels wide the box is 15 * 8 + 12 =
        // 132 pixels.
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(u'0') * 15 + 12);
        return box;
    };
    m_codeLabel = new QLabel(QStringLiteral("输入码"), parent);
    m_codeBox = makeField(QStringLiteral("code_box"));
    m_weightLabel = new QLabel(QStringLiteral("权重"), parent);
    m_weightBox = makeField(QStringLiteral("weight_box"));

    // Which entry 确认修改 will replace, while one is loaded for change.
    m_editIndicator = new QLabel(parent);
    m_editIndicator->setObjectName(QStringLiteral("edit_indicator"));
    m_editIndicator->setStyleSheet(QStringLiteral("color: #0b5cad; font-weight: bold;"));
    m_editIndicator->hide();

    // The standard code shows while the text box holds a word that has one.
    m_standardCodeButton = new QPushButton(parent);
    m_standardCodeButton->setObjectName(QStringLiteral("standard_code_button"));
    m_standardCodeButton->setFlat(true);
    // A click leaves the keyboard focus in the box being typed in, and Tab passes the button by.
    m_standardCodeButton->setFocusPolicy(Qt::NoFocus);
    m_standardCodeButton->setCursor(Qt::PointingHandCursor);
    m_standardCodeButton->setToolTip(QStringLiteral("五笔标准词码，点击填入输入码"));
    m_standardCodeButton->hide();
    connect(m_standardCodeButton, &QPushButton::clicked, this, [this] {
        // Replaces whatever the code box held. Setting the text causes neither a key release nor a
        // paste, so the weight has to be filled by an explicit call.
        m_codeBox->setText(m_standardCode);
        autoFillWeight();
    });

    const char16_t* const codingNames[] = {
        u"rule_2chars_button", u"rule_3chars_button",   u"rule_4chars_first_button",
        u"rule_4chars_button", u"rule_123chars_button",
    };
    for (int i = 0; i < int(m_codingButtons.size()); ++i) {
        QPushButton* button = makeRowButton(QString::fromUtf16(kCodingRuleLabels[std::size_t(i)]),
                                            QString::fromUtf16(codingNames[i]), parent);
        connect(button, &QPushButton::clicked, this, [this, i] { Q_EMIT codingRuleRequested(i); });
        m_codingButtons[std::size_t(i)] = button;
    }

    m_textBox = new PhraseTextBox(parent);
    m_textBox->setObjectName(QStringLiteral("text_box"));
    m_textBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The box is named on screen and for screen readers alike.
    m_textLabel = new QLabel(QStringLiteral("短语内容"), parent);
    m_textLabel->setObjectName(QStringLiteral("text_box_label"));
    m_textLabel->setBuddy(m_textBox);
    m_textBox->setAccessibleName(m_textLabel->text());

    // textChanged also follows changes made by the program, so setFields, setCode and clear are
    // announced just as typing is.
    connect(m_codeBox, &QLineEdit::textChanged, this, &EditorPane::fieldsChanged);
    connect(m_weightBox, &QLineEdit::textChanged, this, &EditorPane::fieldsChanged);
    connect(m_textBox, &QPlainTextEdit::textChanged, this, &EditorPane::fieldsChanged);
    // Once per event that changed the text. The boxes outlive this object, which is made
    // before them: a text box being torn down (its document announces a change as it
    // goes) reaches nothing here.
    auto* standardCodeUpdate = new QTimer(this);
    standardCodeUpdate->setSingleShot(true);
    // With an interval of 0 the timer fires once control is back in the event loop. Starting it
    // again while it waits merely restarts it, so several changes in a row cost one lookup.
    standardCodeUpdate->setInterval(0);
    connect(m_textBox, &QPlainTextEdit::textChanged, standardCodeUpdate,
            qOverload<>(&QTimer::start));
    connect(standardCodeUpdate, &QTimer::timeout, this, &EditorPane::updateStandardCode);

    // The weight is filled in as soon as both other boxes hold something: after each key
    // and at each paste (which may come from a menu, with no key at all).
    connect(m_textBox, &PhraseTextBox::pasteRequested, this, &EditorPane::autoFillWeight);
    connect(m_codeBox, &FieldLineEdit::pasteRequested, this, &EditorPane::autoFillWeight);
    m_textBox->installEventFilter(this);
    m_codeBox->installEventFilter(this);
}

void EditorPane::placeFormatButtons(QBoxLayout* row) const
{
    for (QRadioButton* radio : m_formatRadios)
        addWithMargins(row, radio);
}

void EditorPane::placeEditButtons(QBoxLayout* row) const
{
    addWithMargins(row, m_confirmButton);
    addWithMargins(row, m_clearButton);
}

void EditorPane::placeFields(QBoxLayout* row) const
{
    row->addWidget(m_codeLabel);
    row->addSpacing(5);
    row->addWidget(m_codeBox);
    // The two spacings add up: 25 pixels separate the code box from the weight label.
    row->addSpacing(5);
    row->addSpacing(20);
    row->addWidget(m_weightLabel);
    row->addSpacing(5);
    row->addWidget(m_weightBox);
    row->addSpacing(5);
    row->addSpacing(20);
    // This mark and the standard code button take no room while hidden; when the mark appears, the
    // button moves to its right.
    row->addWidget(m_editIndicator);
    // Beside the weight box, before the stretch that ends the row.
    row->addWidget(m_standardCodeButton);
    row->addStretch(1);
}

void EditorPane::placeCodingButtons(QBoxLayout* row) const
{
    for (QPushButton* button : m_codingButtons)
        addWithMargins(row, button);
    row->addStretch(1);
}

void EditorPane::placeTextBox(QBoxLayout* column) const
{
    column->addWidget(m_textLabel);
    column->addSpacing(3);
    column->addWidget(m_textBox, 1);
}

QString EditorPane::text() const
{
    return m_textBox->text();
}

QString EditorPane::code() const
{
    return m_codeBox->text();
}

QString EditorPane::weight() const
{
    return m_weightBox->text();
}

void EditorPane::setFields(const QString& storedText, const std::optional<QString>& code,
                           const std::optional<QString>& weight)
{
    m_textBox->setStoredText(storedText);
    // A given but empty string clears the box, unlike nullopt. No auto-fill follows, so an entry
    // stored without a weight is shown without one.
    if (code)
        m_codeBox->setText(*code);
    if (weight)
        m_weightBox->setText(*weight);
}

void EditorPane::setCode(const QString& code)
{
    m_codeBox->setText(code);
}

void EditorPane::setWeight(const QString& weight)
{
    m_weightBox->setText(weight);
}

// Touches just the boxes: the mark of the entry being changed stays until showEditedRow is called
// without a row.
void EditorPane::clear()
{
    m_textBox->clear();
    m_codeBox->clear();
    m_weightBox->clear();
}

void EditorPane::autoFillWeight()
{
    // A weight already entered is never overwritten: with text and code present, a weight of "5"
    // stays, while one of two spaces is replaced by the default.
    if (!boxText(m_textBox->text()).isEmpty() && !boxText(m_codeBox->text()).isEmpty() &&
        boxText(m_weightBox->text()).isEmpty())
        m_weightBox->setText(kDefaultWeight);
}

void EditorPane::setFormatMode(int mode)
{
    // setChecked does not emit idClicked, so the clicked mode is set by hand. Otherwise a later
    // applyClickedFormatMode would bring back an older click.
    m_clickedFormatMode = mode;
    // Mode 2 finds its button; mode 7 finds none, so all three end up unchecked and 7 is still the
    // mode in use.
    if (QAbstractButton* button = m_formatButtons->button(mode)) {
        button->setChecked(true);
    } else {
        // An exclusive group keeps one button checked: let go of that for a moment.
        m_formatButtons->setExclusive(false);
        for (QAbstractButton* each : m_formatButtons->buttons())
            each->setChecked(false);
        m_formatButtons->setExclusive(true);
    }
    m_formatMode = mode;
}

void EditorPane::showEditedRow(std::optional<qsizetype> row, const QString& rowText)
{
    if (row) {
        // Rows count from 0 and are shown from 1: row 4 reads as 第 5 条.
        m_editIndicator->setText(QStringLiteral("正在修改第 %1 条").arg(*row + 1));
        m_editIndicator->show();
        // Both values go into one arg call, which fills the places in a single pass, so a "%1"
        // inside rowText stays as it is.
        m_confirmButton->setToolTip(plainToolTip(
            QStringLiteral("替换第 %1 条：%2").arg(QString::number(*row + 1), rowText)));
    } else {
        m_editIndicator->hide();
        m_confirmButton->setToolTip(QStringLiteral("添加为新条目"));
    }
}

bool EditorPane::eventFilter(QObject* watched, QEvent* event)
{
    // By the release the typed character is already in the box, which it would not be at the key
    // press. The event is only observed and still goes on to the box.
    if ((watched == m_textBox || watched == m_codeBox) && event->type() == QEvent::KeyRelease)
        autoFillWeight();
    return QObject::eventFilter(watched, event);
}

void EditorPane::updateStandardCode()
{
    const std::optional<QString> code =
        standardWordCode(text::trimmed(m_textBox->text()), m_wubiTable).code;
    // Kept for the button's click handler. Without a code it becomes empty and the button hides,
    // so a click cannot fill in the code of an earlier text.
    m_standardCode = code.value_or(QString());
    m_standardCodeButton->setText(QStringLiteral("标准码：%1").arg(m_standardCode));
    m_standardCodeButton->setVisible(code.has_value());
}

} // namespace tovalune
