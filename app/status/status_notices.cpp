/*
 * Shows passing notices in a label, lasting states in a message bar, and a history of both in a
 * dialog. showNotice and setState both feed remember, which stamps the text with the time, trims
 * the list and emits historyChanged; an open history dialog refills itself from that signal.
 * States are told apart by key, and their buttons are registered under that key before a state
 * names them. The label paints its own shortened text and keeps the full text for its tool tip.
 */
#include "app/status/status_notices.h"

#include "app/widgets/plain_tool_tip.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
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
    // The notice takes the bar's width, so that the history's button stays at its end.
    layout->addWidget(m_notice, 1);

    // Beside the notice rather than in its place: what the save says when it ends is not
    // overwritten.
    m_saving = new QLabel(QStringLiteral("正在保存…"), this);
    m_saving->setObjectName(QStringLiteral("saving_label"));
    m_saving->hide();
    layout->addWidget(m_saving);

    // Placed by the window; until then a hidden child of the status bar's contents.
    m_bar = new MessageBar(this);

    m_historyButton = new QToolButton(this);
    m_historyButton->setObjectName(QStringLiteral("notice_history_button"));
    m_historyButton->setText(QStringLiteral("消息记录"));
    m_historyButton->setToolTip(QStringLiteral("再看一遍状态栏里出现过的消息"));
    m_historyButton->setAutoRaise(true);
    m_historyButton->setFocusPolicy(Qt::NoFocus);
    // Stays disabled until remember stores the first entry, so the dialog is not opened on an
    // empty history.
    m_historyButton->setEnabled(false);
    connect(m_historyButton, &QToolButton::clicked, this, &StatusNotices::showHistory);
    layout->addWidget(m_historyButton);

    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, &StatusNotices::clearNotice);
}

void StatusNotices::showNotice(const QString& text, int timeoutMs)
{
    // An earlier notice's timer must not clear this one: if A is shown for 5000 ms and B follows
    // after 3000 ms without a limit, B would otherwise vanish 2000 ms later. An empty text just
    // blanks the label and leaves no history entry.
    m_timeout->stop();
    m_notice->setText(text);
    if (!text.isEmpty()) {
        remember(text);
        if (timeoutMs > 0)
            m_timeout->start(timeoutMs);
    }
}

void StatusNotices::setSaving(bool saving)
{
    m_saving->setVisible(saving);
}

void StatusNotices::clearNotice()
{
    m_timeout->stop();
    m_notice->setText(QString());
}

QString StatusNotices::currentNotice() const
{
    return m_notice->text();
}

void StatusNotices::addStateAction(const QString& key, const Action& action)
{
    m_bar->addAction(key, action);
}

void StatusNotices::setState(const QString& key, const QString& text, const QStringList& actions)
{
    // Compared before showMessage replaces the old text. Checks that set the same state again
    // after a save then change its buttons at most and do not fill the history with copies.
    const bool changed = m_bar->messageText(key) != text;
    m_bar->showMessage(key, text, actions);
    if (changed)
        remember(text);
}

void StatusNotices::setUntilRead(const QString& key, const QString& text)
{
    // The button's name is derived from the key, so \"sync_failure\" gets
    // \"sync_failure_dismiss\". The action is registered first because setState refers to it by
    // that name, and the lambda holds its own copy of the key.
    const QString dismiss = key + QStringLiteral("_dismiss");
    addStateAction(key, {QStringLiteral("知道了"), dismiss, [this, key] { clearState(key); }});
    setState(key, text, {dismiss});
}

void StatusNotices::clearState(const QString& key)
{
    m_bar->clearMessage(key);
}

QString StatusNotices::stateText(const QString& key) const
{
    return m_bar->messageText(key);
}

void StatusNotices::remember(const QString& text)
{
    m_history.append(QStringLiteral("%1 %2").arg(
        QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")), text));
    // Entries arrive one at a time, so removing one is enough to keep the limit: the 201st pushes
    // out the oldest.
    if (m_history.size() > kHistoryLength)
        m_history.removeFirst();
    m_historyButton->setEnabled(true);
    Q_EMIT historyChanged();
}

void StatusNotices::showHistory()
{
    // Non-modal and reused: it follows new notices while it is open.
    QDialog* dialog = m_historyDialog;
    // The QPointer turns null if the dialog is destroyed with the window that owns it, and a new
    // one is built then. Closing merely hides the dialog, so the next call shows the same one.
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
            // Replacing the text puts the cursor at the start; moving it to the end brings the
            // newest entry into view.
            text->moveCursor(QTextCursor::End);
        };
        // The text widget is the connection's context, so the lambda is no longer called once that
        // widget is gone. The direct call after it supplies the entries made before the dialog
        // existed.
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

// QLabel::setText is not virtual, so a call through a QLabel pointer would bypass this one and
// leave the old tool tip.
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
    // The zero width lets the layout shrink the label below its text; QLabel's own hint would make
    // a long notice widen the window.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    // Draws in place of QLabel's painting, shortening the text for this paint alone, so text() and
    // currentNotice() still return all of it.
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // A new width can change whether the text fits, even though the text itself is the same.
    updateToolTip();
}

void ElidedLabel::updateToolTip()
{
    setToolTip(isElided() ? plainToolTip(text()) : QString());
}

} // namespace tovalune
