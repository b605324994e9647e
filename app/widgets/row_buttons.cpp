/*
 * Builds row buttons and places them with a spacer on either side; addRowButton does both in one
 * call.
 */
#include "app/widgets/row_buttons.h"

#include <QBoxLayout>
#include <QPushButton>

namespace tovalune {

QPushButton* makeRowButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void addWithMargins(QBoxLayout* row, QWidget* widget, int sideMargin)
{
    // The spacers add up between neighbours: two widgets added with a margin of 5 have 10 pixels
    // of spacer between them.
    row->addSpacing(sideMargin);
    row->addWidget(widget);
    row->addSpacing(sideMargin);
}

QPushButton* addRowButton(QBoxLayout* row, QWidget* parent, const QString& text,
                          const QString& objectName, int sideMargin)
{
    QPushButton* button = makeRowButton(text, objectName, parent);
    addWithMargins(row, button, sideMargin);
    return button;
}

} // namespace tovalune
