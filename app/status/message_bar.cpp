/*
 * Stacks messages as rows in one widget, each found by a text key. A row's widgets are built on
 * first use of its key and kept from then on: showing and clearing a message only changes text and
 * visibility. Buttons are added ahead by name, and each showMessage() decides which of them
 * appear. The frame's hidden flag is the record of whether a message is up; messageText() and the
 * bar's own visibility are both derived from it.
 */
#include "app/status/message_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovalune {

namespace {

// The palette's highlight, faded into the window's background: a message stands out
// from the window without looking like an error box.
QString rowStyle(const QPalette& palette, const QString& objectName)
{
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor base = palette.color(QPalette::Window);
    // Blends each channel linearly: with a highlight channel of 0, a window channel of 1 and a
    // share of 0.12, the result is 0.88, close to the window. The border uses a larger share and
    // so stands out more.
    const auto mix = [&](double share) {
        return QColor::fromRgbF(float(accent.redF() * share + base.redF() * (1 - share)),
                                float(accent.greenF() * share + base.greenF() * (1 - share)),
                                float(accent.blueF() * share + base.blueF() * (1 - share)));
    };
    // QLabel is a QFrame too, so the selector names the one frame; without the name the label
    // inside would get a border of its own.
    return QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid %3; "
                          "border-radius: 4px; }")
        .arg(objectName, mix(0.12).name(), mix(0.55).name());
}

} // namespace

MessageBar::MessageBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("message_bar"));
    // As tall as its messages' wrapped lines, never more: the list keeps the rest.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 6);
    m_rows->setSpacing(4);
    // Starts hidden, since no message exists yet; updateVisibility() shows the bar with the first
    // one.
    hide();
}

MessageBar::Row& MessageBar::row(const QString& key)
{
    // Creates an empty row for a new key, and a null frame then tells that its widgets are still
    // to be built. The returned reference stays valid while other rows are added, because std::map
    // does not move its elements.
    Row& row = m_rowsByKey[key];
    if (row.frame)
        return row;
    row.frame = new QFrame(this);
    row.frame->setObjectName(key + QStringLiteral("_message"));
    row.frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Needs the object name set above, as the style sheet selects by it.
    row.frame->setStyleSheet(rowStyle(palette(), row.frame->objectName()));
    auto* layout = new QHBoxLayout(row.frame);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->setSpacing(6);
    row.label = new QLabel(row.frame);
    row.label->setObjectName(key + QStringLiteral("_label"));
    // File names and phrases come from the user: never read as markup.
    row.label->setTextFormat(Qt::PlainText);
    row.label->setWordWrap(true);
    row.label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row.label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    layout->addWidget(row.label, 1);
    row.buttons = new QHBoxLayout;
    row.buttons->setSpacing(4);
    layout->addLayout(row.buttons);
    auto* close = new QToolButton(row.frame);
    close->setObjectName(key + QStringLiteral("_close"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("关闭这条消息"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    // The key is captured by value because the handler outlives this call and its argument.
    connect(close, &QToolButton::clicked, this, [this, key] { clearMessage(key); });
    layout->addWidget(close, 0, Qt::AlignVCenter);
    // Hidden explicitly, so that a row made just to hold buttons does not count as a message in
    // updateVisibility().
    row.frame->hide();
    m_rows->addWidget(row.frame);
    return row;
}

void MessageBar::addAction(const QString& key, const Action& action)
{
    Row& row = this->row(key);
    // A reference into the map: a new name yields a null pointer that is filled here, while a
    // known name gets its button back with new text and a new action.
    QPushButton*& button = row.actionButtons[action.objectName];
    if (!button) {
        button = new QPushButton(row.frame);
        button->setObjectName(action.objectName);
        // Out of the keyboard focus, as the window's other buttons are.
        button->setFocusPolicy(Qt::NoFocus);
        row.buttons->addWidget(button, 0, Qt::AlignVCenter);
    }
    button->setText(action.text);
    // Removes the earlier click handler; otherwise a button added twice would run both actions.
    button->disconnect(this);
    connect(button, &QPushButton::clicked, this, action.run);
    button->hide();
}

void MessageBar::showMessage(const QString& key, const QString& text, const QStringList& actions)
{
    Row& row = this->row(key);
    row.label->setText(text);
    // Sets every button of the row both ways, so one left over from the previous text disappears.
    // A name that was not added beforehand is ignored.
    for (auto& [name, button] : row.actionButtons)
        button->setVisible(actions.contains(name));
    row.frame->show();
    updateVisibility();
}

void MessageBar::clearMessage(const QString& key)
{
    // Uses find() instead of row(), so clearing an unknown key does not build a row for it.
    const auto found = m_rowsByKey.find(key);
    if (found == m_rowsByKey.end())
        return;
    found->second.frame->hide();
    found->second.label->clear();
    for (auto& [name, button] : found->second.actionButtons)
        button->hide();
    updateVisibility();
}

QString MessageBar::messageText(const QString& key) const
{
    const auto found = m_rowsByKey.find(key);
    // isHidden() tells the frame's own state. isVisible() would also be false while the window
    // itself is not shown, and the message would seem absent.
    if (found == m_rowsByKey.end() || found->second.frame->isHidden())
        return QString();
    return found->second.label->text();
}

void MessageBar::updateVisibility()
{
    bool any = false;
    for (const auto& [key, row] : m_rowsByKey)
        any = any || !row.frame->isHidden();
    setVisible(any);
}

} // namespace tovalune
