#pragma once

// The save clean-up and the counts of the phrase table. Each clean-up step changes the
// list in place and returns the old positions of the lines it kept, in their new order,
// so that a pending edit can follow its entry.

#include "phrases/phrase_lines.h"

#include <vector>

namespace tovalune {

// Drops the lines that are empty after trimming.
std::vector<qsizetype> removeEmptyLines(PhraseLines& lines);

// Keeps one well-formed line per code field: the last line with that code, standing
// where the first one stood. Every other line is dropped.
std::vector<qsizetype> removeDuplicates(PhraseLines& lines);

struct PhraseCounts {
    qsizetype total = 0;
    // Different first fields (the trimmed line cut at its first TAB) over all lines.
    qsizetype distinct = 0;
};

PhraseCounts countPhrases(const PhraseLines& lines);

} // namespace tovalune
