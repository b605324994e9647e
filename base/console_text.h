#pragma once

// Text for the console's output and error streams.

#include <QString>

#include <cstdio>

namespace tovalune::console {

// Writes `text` to `stream` (stdout or stderr) and flushes it. A Windows console gets it
// through its wide-character interface, so Chinese text shows whatever the console's
// code page; a file or pipe gets UTF-8, as on every other platform.
void write(std::FILE* stream, const QString& text);

} // namespace tovalune::console
