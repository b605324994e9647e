#pragma once

#include "phrases/phrase_line.h"
#include "phrases/phrase_lines.h"

#include <vector>

namespace tovalune {

// Organize's grouping: drops every line that the save clean-up in `mode` would not keep
// (with OnePerCode, every line that is not well-formed), gives a line without a line end
// its LF, and orders the lines by text field in code point order, the lines of
// one text keeping the order in which they were met. With KeepAllEntries the comment
// lines are kept, first, in their order. Returns the old positions of the
// kept lines in their new order.
std::vector<qsizetype> groupByText(PhraseLines& lines, CleanupMode mode = CleanupMode::OnePerCode);

} // namespace tovalune
