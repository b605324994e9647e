#pragma once

// A two-pane splitter that shares every change of its width between the panes in a
// fixed proportion, before and after the user drags the divider. QSplitter shares by
// the panes' current sizes and size hints instead, so the proportion drifts.

#include <QSplitter>

namespace tovalune {

class ProportionalSplitter final : public QSplitter {
    Q_OBJECT
public:
    // The first pane takes `firstShare` of every change, the second `secondShare`.
    ProportionalSplitter(int firstShare, int secondShare, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_firstShare;
    int m_secondShare;
    // The first pane's width without rounding, so that many small changes add up to the
    // proportion instead of each rounding the same way. Forgotten when the user drags.
    double m_firstWidth = -1;
};

} // namespace tovalune
