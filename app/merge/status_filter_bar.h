#pragma once

// A line of the merge review's statuses with their counts ("全部 1,975 · 新增 1,957 ·
// 同码已有 18"), each a button that shows only the rows of that status. Statuses no row
// has are left out, but for the one shown.

#include "app/merge/review_table_model.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QHBoxLayout;
class QToolButton;

namespace tovalune {

class StatusFilterBar final : public QWidget {
    Q_OBJECT
public:
    explicit StatusFilterBar(QWidget* parent = nullptr);

    // The statuses in the order to show them, and how many rows there are in all.
    void setCounts(const QList<ReviewTableModel::StatusCount>& counts, qsizetype total);
    std::optional<int> chosen() const { return m_chosen; }

Q_SIGNALS:
    // A part was clicked: the rows of this status, or all of them.
    void statusChosen(std::optional<int> status);

private:
    QToolButton* buttonFor(std::optional<int> status);
    void choose(std::optional<int> status);
    void showCounts();

    QHBoxLayout* m_layout = nullptr;
    QButtonGroup* m_group = nullptr;
    QToolButton* m_all = nullptr;
    // A button and the dot before it, for each status ever shown.
    QHash<int, QToolButton*> m_buttons;
    QHash<int, QWidget*> m_dots;
    QList<ReviewTableModel::StatusCount> m_counts;
    qsizetype m_total = 0;
    std::optional<int> m_chosen;
};

} // namespace tovalune
