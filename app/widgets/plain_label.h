#pragma once

// A label whose text is the user's (installation ids, file names, phrases): shown as it
// is, never read as markup.

#include <QLabel>
#include <QString>

namespace tovalune {

inline QLabel* plainLabel(const QString& text, QWidget* parent, bool wordWrap = false)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wordWrap);
    return label;
}

} // namespace tovalune
