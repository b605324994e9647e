#pragma once

// Finding entries: which lines of the table show a typed piece of text in their text or
// their code. The result is a list of positions, never a copy of the lines.

#include "phrases/phrase_lines.h"

#include <string_view>
#include <vector>

namespace tovalune {

// Whether `needle` (UTF-8, not empty) occurs in the text field or the code field of a
// well-formed line, or anywhere in any other line trimmed (a comment, a line with more
// fields), so that every row on screen can be found.
bool lineMatches(std::string_view line, std::string_view needle);

// The positions, in table order, of the lines that match.
std::vector<qsizetype> findLines(const PhraseLines& lines, std::string_view needle);

// The same, looking only at `among` (positions in table order): a longer needle matches
// a subset of what its beginning matched.
std::vector<qsizetype> findLines(const PhraseLines& lines, std::string_view needle,
                                 const std::vector<qsizetype>& among);

} // namespace tovalune
