#pragma once

#include <QString>
#include <QStringView>

namespace tovalune {

// Turns the content of the text box into the stored text field for format mode `mode`
// (1: no line indented, 2: every line, 3: every line but the first; any other value
// yields the empty string). The result holds no LF and no TAB.
QString format_text(QStringView text, int mode);

} // namespace tovalune
