/*
 * Shows row counts per status as a line of checkable buttons and reports which one is clicked.
 * setCounts keeps the figures and calls showCounts, which makes a button for each status not met
 * before and refreshes the text, check mark and visibility of the rest. A click goes through
 * choose, which stores the status, redraws and then emits statusChosen. The bar filters nothing
 * itself; whoever receives the signal does that.
 */
#include "app/merge/status_filter_bar.h"

#include "app/merge/merge_review_model.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace tovalune {

StatusFilterBar::StatusFilterBar(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("merge_status_bar"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    auto* label = new QLabel(QStringLiteral("显示："), this);
    m_layout->addWidget(label);
    m_all = buttonFor(std::nullopt);
    m_all->setChecked(true);
    // This stretch stays the last item: buttonFor inserts dots and status buttons at count() - 1,
    // just before it, so they line up from the left in order of creation.
    m_layout->addStretch(1);
}

QToolButton* StatusFilterBar::buttonFor(std::optional<int> status)
{
    if (status) {
        if (QToolButton* button = m_buttons.value(*status))
            return button;
        auto* dot = new QLabel(QStringLiteral("·"), this);
        m_layout->insertWidget(m_layout->count() - 1, dot);
        m_dots.insert(*status, dot);
    }
    auto* button = new QToolButton(this);
    button->setObjectName(status ? QStringLiteral("merge_status_%1").arg(*status)
                                 : QStringLiteral("merge_status_all"));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(status ? QStringLiteral("只显示这种状态的行")
                              : QStringLiteral("显示所有的行"));
    m_group->addButton(button);
    if (status) {
        m_layout->insertWidget(m_layout->count() - 1, button);
        m_buttons.insert(*status, button);
    } else {
        m_layout->addWidget(button);
    }
    connect(button, &QToolButton::clicked, this, [this, status] { choose(status); });
    return button;
}

void StatusFilterBar::setCounts(const QList<ReviewTableModel::StatusCount>& counts, qsizetype total)
{
    m_counts = counts;
    m_total = total;
    showCounts();
}

void StatusFilterBar::choose(std::optional<int> status)
{
    // Stored before the redraw, since showCounts reads m_chosen for the check marks and for which
    // buttons stay visible.
    m_chosen = status;
    showCounts();
    Q_EMIT statusChosen(status);
}

void StatusFilterBar::showCounts()
{
    m_all->setText(QStringLiteral("全部 %1").arg(countText(m_total)));
    m_all->setChecked(!m_chosen);
    // Every status gets its button the first time, in the order given, so that the order
    // stays when a count changes from or to none.
    for (const ReviewTableModel::StatusCount& count : std::as_const(m_counts)) {
        QToolButton* button = buttonFor(count.status);
        button->setText(QStringLiteral("%1 %2").arg(count.name, countText(count.count)));
        // The group is exclusive, so unchecking the button that is still checked has no effect;
        // checking the chosen one is what clears it.
        button->setChecked(m_chosen == count.status);
        // The chosen status stays visible at a count of 0, or the table would be filtered with no
        // button showing why.
        const bool shown = count.count > 0 || m_chosen == count.status;
        button->setVisible(shown);
        m_dots.value(count.status)->setVisible(shown);
    }
}

} // namespace tovalune
