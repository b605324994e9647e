#include "app/status/status_notices.h"

#include "app/widgets/plain_tool_tip.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovalune {

namespace {

// Enough to read back what happened during a session's work, small enough to show whole.
constexpr qsizetype kHistoryLength = 200;

} // namespace

StatusNotices::StatusNotices(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("status_notices"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(8);

    m_notice = new ElidedLabel(this);
    m_notice->setObjectName(QStringLiteral("notice_label"));
    // Out of the way while there is no notice, so that the states have the room.
    m_notice->hide();
    layout->addWidget(m_notice, 1);

    m_states = new QHBoxLayout;
    m_states->setSpacing(12);
    layout->addLayout(m_states, 2);

    m_historyButton = new QToolButton(this);
    m_historyButton->setObjectName(QStringLiteral("notice_history_button"));
    m_historyButton->setText(QStringLiteral("消息记录"));
    m_historyButton->setToolTip(QStringLiteral("再看一遍状态栏里出现过的消息"));
    m_historyButton->setAutoRaise(true);
    m_historyButton->setFocusPolicy(Qt::NoFocus);
    m_historyButton->setEnabled(false);
    connect(m_historyButton, &QToolButton::clicked, this, &StatusNotices::showHistory);
    layout->addWidget(m_historyButton);

    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, &StatusNotices::clearNotice);
}

void StatusNotices::showNotice(const QString& text, int timeoutMs)
{
    m_timeout->stop();
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        remember(text);
        if (timeoutMs > 0)
            m_timeout->start(timeoutMs);
    }
}

void StatusNotices::clearNotice()
{
    m_timeout->stop();
    m_notice->setText(QString());
    m_notice->hide();
}

QString StatusNotices::currentNotice() const
{
    return m_notice->text();
}

StatusNotices::State& StatusNotices::stateWidgets(const QString& key)
{
    State& state = m_stateWidgets[key];
    if (!state.box) {
        state.box = new QWidget(this);
        auto* row = new QHBoxLayout(state.box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        state.label = new ElidedLabel(state.box);
        state.label->setObjectName(key + QStringLiteral("_label"));
        // The texts share the bar's width; each is elided in its share.
        row->addWidget(state.label, 1);
        state.buttons = new QHBoxLayout;
        state.buttons->setSpacing(4);
        row->addLayout(state.buttons);
        state.box->hide();
        m_states->addWidget(state.box, 1);
    }
    return state;
}

void StatusNotices::addStateAction(const QString& key, const Action& action)
{
    State& state = stateWidgets(key);
    QPushButton*& button = state.actionButtons[action.objectName];
    if (!button) {
        button = new QPushButton(state.box);
        button->setObjectName(action.objectName);
        // Out of the keyboard focus, as the window's other buttons are.
        button->setFocusPolicy(Qt::NoFocus);
        state.buttons->addWidget(button);
    }
    button->setText(action.text);
    button->disconnect(this);
    connect(button, &QPushButton::clicked, this, action.run);
    button->hide();
}

void StatusNotices::setState(const QString& key, const QString& text, const QStringList& actions)
{
    State& state = stateWidgets(key);
    const bool changed = state.box->isHidden() || state.label->text() != text;
    state.label->setText(text);
    for (auto& [name, button] : state.actionButtons)
        button->setVisible(actions.contains(name));
    state.box->show();
    if (changed)
        remember(text);
}

void StatusNotices::setUntilRead(const QString& key, const QString& text)
{
    const QString dismiss = key + QStringLiteral("_dismiss");
    addStateAction(key, {QStringLiteral("知道了"), dismiss, [this, key] { clearState(key); }});
    setState(key, text, {dismiss});
}

void StatusNotices::clearState(const QString& key)
{
    const auto found = m_stateWidgets.find(key);
    if (found == m_stateWidgets.end())
        return;
    found->second.box->hide();
    found->second.label->setText(QString());
    for (auto& [name, button] : found->second.actionButtons)
        button->hide();
}

QString StatusNotices::stateText(const QString& key) const
{
    const auto found = m_stateWidgets.find(key);
    if (found == m_stateWidgets.end() || found->second.box->isHidden())
        return QString();
    return found->second.label->text();
}

void StatusNotices::remember(const QString& text)
{
    m_history.append(QStringLiteral("%1 %2").arg(
        QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")), text));
    if (m_history.size() > kHistoryLength)
        m_history.removeFirst();
    m_historyButton->setEnabled(true);
    Q_EMIT historyChanged();
}

void StatusNotices::showHistory()
{
    // Non-modal and reused: it follows new notices while it is open.
    QDialog* dialog = m_historyDialog;
    if (!dialog) {
        dialog = new QDialog(window());
        dialog->setObjectName(QStringLiteral("notice_history"));
        dialog->setWindowTitle(QStringLiteral("消息记录"));
        dialog->resize(640, 360);
        auto* layout = new QVBoxLayout(dialog);
        auto* text = new QPlainTextEdit(dialog);
        text->setObjectName(QStringLiteral("notice_history_text"));
        text->setReadOnly(true);
        text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        layout->addWidget(text);
        auto* buttons = new QDialogButtonBox(dialog);
        buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::hide);
        layout->addWidget(buttons);
        const auto fill = [this, text] {
            text->setPlainText(m_history.join(u'\n'));
            text->moveCursor(QTextCursor::End);
        };
        connect(this, &StatusNotices::historyChanged, text, fill);
        fill();
        m_historyDialog = dialog;
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    // File names and phrases come from the user: never read as markup.
    setTextFormat(Qt::PlainText);
    // As wide as the text where there is room, down to nothing where there is not.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text)
{
    QLabel::setText(text);
    updateToolTip();
}

bool ElidedLabel::isElided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::updateToolTip()
{
    setToolTip(isElided() ? plainToolTip(text()) : QString());
}

} // namespace tovalune
