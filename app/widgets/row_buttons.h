#pragma once

// The push buttons in the rows of the window's right pane: out of the keyboard focus, so
// that pressing one leaves the focus where it was (in the text box, say), and with a
// margin on either side.

#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace tovalune {

QPushButton* makeRowButton(const QString& text, const QString& objectName, QWidget* parent);
// Adds `widget` to `row` with `sideMargin` before and after it.
void addWithMargins(QBoxLayout* row, QWidget* widget, int sideMargin = 5);
// makeRowButton, then addWithMargins.
QPushButton* addRowButton(QBoxLayout* row, QWidget* parent, const QString& text,
                          const QString& objectName, int sideMargin = 5);

} // namespace tovalune
