#pragma once

// The save clean-up and the counts of the phrase table. Each clean-up step changes the
// list in place and returns the old positions of the lines it kept, in their new order,
// so that a pending edit can follow its entry.

#include "phrases/phrase_line.h"
#include "phrases/phrase_lines.h"

#include <vector>

namespace tovalune {

// Drops the lines that are empty after trimming.
std::vector<qsizetype> removeEmptyLines(PhraseLines& lines);

// Keeps one well-formed line per code field: the last line with that code, standing
// where the first one stood. Every other line is dropped.
std::vector<qsizetype> removeDuplicates(PhraseLines& lines);

// The keep-everything counterpart of removeDuplicates: keeps every line that
// keptFields(KeepAllEntries) accepts, all texts of a code among them. Of lines with the
// same text and the same code, which Rime reads as one entry, the last one stands where
// the first one stood. Comment lines, which Rime skips, stay where they stand; every other
// line is dropped.
std::vector<qsizetype> removeRepeatedEntries(PhraseLines& lines);

// The whole save clean-up in `mode`: removeEmptyLines, then removeDuplicates or
// removeRepeatedEntries. Returns the old positions of the kept lines in their new order.
std::vector<qsizetype> cleanUpForSave(PhraseLines& lines, CleanupMode mode);

struct PhraseCounts {
    qsizetype total = 0;
    // Different first fields (the trimmed line cut at its first TAB) over all lines.
    qsizetype distinct = 0;
};

PhraseCounts countPhrases(const PhraseLines& lines);

} // namespace tovalune
