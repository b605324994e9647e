#pragma once

// Two tables compared by their entries as the Rime engine reads them (text and code).
// The save clean-up keeps one line per code and only three-field lines, so a table
// written for Rime can lose candidates: the user is told how many and why. The restore
// list shows how a backup differs from the table now.

#include "phrases/phrase_lines.h"

#include <QString>

namespace tovalune {

struct RemovedEntries {
    // Entries that gave way to another text on the same code.
    qsizetype mergedByCode = 0;
    // "text\tcode" lines, which Rime reads with weight 0.
    qsizetype withoutWeight = 0;
    // Lines of four fields or more, which Rime reads by their first two.
    qsizetype otherShapes = 0;

    qsizetype total() const { return mergedByCode + withoutWeight + otherShapes; }
    bool isEmpty() const { return total() == 0; }
    friend bool operator==(const RemovedEntries&, const RemovedEntries&) = default;
};

// The entries (text and code, as Rime keys them) that `before` holds and `after` no
// longer does, each counted once. `after` must hold only lines of `before` (a clean-up
// or a grouping of it), so equal sizes mean nothing was removed.
RemovedEntries removedEntries(const PhraseLines& before, const PhraseLines& after);

// "合并同码 67 条、去掉无权重 61 条", naming only the reasons that apply.
QString describeRemovedEntries(const RemovedEntries& removed);

struct EntryDifference {
    // Different entries in `other`.
    qsizetype entries = 0;
    // Entries of `other` that `now` lacks, and entries of `now` that `other` lacks.
    qsizetype added = 0;
    qsizetype removed = 0;
};

EntryDifference compareEntries(const PhraseLines& now, const PhraseLines& other);

} // namespace tovalune
