#pragma once

// Text from a phrase file or from the user is never markup: where Qt decides by itself
// whether a string is rich text (tool tips), it is escaped here so that every character
// shows as it is, and no `<img>` in a phrase makes the window read a file.

#include <QString>
#include <QStringView>

namespace tovalune {

// A tool tip shows at most this many UTF-16 units of a row, then "…": a line of many
// megabytes would otherwise be laid out whole each time the pointer rests on it.
inline constexpr qsizetype kToolTipLength = 4000;

// The rich text that shows `text` verbatim as a tool tip: markup characters escaped,
// spaces and TABs kept, each line or paragraph separator a line break, and cut after
// kToolTipLength units with "…".
QString plainToolTip(QStringView text);

} // namespace tovalune
