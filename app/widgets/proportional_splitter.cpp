/*
 * Shares each change of width between two panes in the ratio of the two shares, carrying the
 * unrounded first width from one resize to the next.
 */
#include "app/widgets/proportional_splitter.h"

#include <QResizeEvent>

#include <cmath>

namespace tovalune {

ProportionalSplitter::ProportionalSplitter(int firstShare, int secondShare, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent)
    , m_firstShare(firstShare)
    , m_secondShare(secondShare)
{
    connect(this, &QSplitter::splitterMoved, this, [this] { m_firstWidth = -1; });
}

void ProportionalSplitter::resizeEvent(QResizeEvent* event)
{
    // Read before the base class lays the panes out by its own rules.
    const QList<int> before = sizes();
    QSplitter::resizeEvent(event);
    const int oldWidth = event->oldSize().width();
    const int newWidth = event->size().width();
    if (count() != 2 || before.size() != 2 || oldWidth <= 0 || newWidth == oldWidth)
        return;
    const int panes = before[0] + before[1];
    const int available = panes + (newWidth - oldWidth);
    if (panes <= 0 || available <= 0)
        return;
    if (m_firstWidth < 0 || std::lround(m_firstWidth) != before[0])
        m_firstWidth = before[0];
    // With shares 1:2 and panes 100 and 200, one pixel more gives 100.33, so 100 and 201; the next
    // gives 100.67, so 101 and 201.
    m_firstWidth += double(available - panes) * m_firstShare / (m_firstShare + m_secondShare);
    const int first = static_cast<int>(std::lround(m_firstWidth));
    setSizes({first, available - first});
}

} // namespace tovalune
