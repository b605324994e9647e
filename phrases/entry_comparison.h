#pragma once

// Two tables compared by their entries as the Rime engine reads them (text and code).
// The save clean-up keeps one line per code and only three-field lines, so a table
// written for Rime can lose candidates: the user is told how many and why. The restore
// list shows how a backup differs from the table now.

#include "phrases/phrase_lines.h"

#include <QString>

#include <string_view>
#include <unordered_set>
#include <vector>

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

// What the one-line-per-code clean-up would remove from `lines`, found without running
// it: the notice when a file is read.
RemovedEntries removedBySaveCleanup(const PhraseLines& lines);
// The positions of the lines behind removedBySaveCleanup, in table order: each line of an
// entry that would be lost (an entry on two lines gives both).
std::vector<qsizetype> linesLostBySaveCleanup(const PhraseLines& lines);

// "合并同码 67 条、去掉无权重 61 条", naming only the reasons that apply.
QString describeRemovedEntries(const RemovedEntries& removed);

struct EntryDifference {
    // Different entries in the other table.
    qsizetype entries = 0;
    // Entries of the other table that this one lacks, and the other way round.
    qsizetype added = 0;
    qsizetype removed = 0;
};

// The entries of a table, to compare others with; it refers to the table's lines, which
// must stay unchanged while it lives.
class EntrySet {
public:
    explicit EntrySet(const PhraseLines& lines);
    EntryDifference compare(const PhraseLines& other) const;

private:
    std::unordered_set<std::string_view> m_keys;
};

} // namespace tovalune
