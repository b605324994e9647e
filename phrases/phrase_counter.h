#pragma once

// The counts of countPhrases kept up to date line by line: after a single-line change the
// count label needs the changed line's first field looked up, not the whole table
// counted again. Kept for the confirm of one entry at 100,000 lines (bench/README.md),
// where counting the whole table after every save was the largest part of the window's
// busy time.

#include "phrases/phrase_lines.h"
#include "phrases/table_cleanup.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tovalune {

class PhraseCounter {
public:
    // The counts of `lines`, exactly what countPhrases gives: kept ones when the changes
    // since were all announced here, else counted again.
    PhraseCounts counts(const PhraseLines& lines);

    // What happened to `lines`, each announced right after it (the table as it is then).
    void rowChanged(const PhraseLines& lines, qsizetype row);
    void rowsInserted(const PhraseLines& lines, qsizetype first, qsizetype count);
    void rowRemoved(const PhraseLines& lines, qsizetype row);
    // The lines changed otherwise: counted again when next asked.
    void forget();

private:
    void build(const PhraseLines& lines);
    // The rows [first, first + count) are new or changed, and rows of `oldTags` changed or
    // went: the distinct first fields of every tag concerned are counted again from the
    // rows that have it now.
    void recount(const PhraseLines& lines, qsizetype first, qsizetype count,
                 const std::vector<std::uint32_t>& oldTags);
    // How many distinct first fields the rows of a tag in use have.
    qsizetype distinctOf(std::uint32_t tag) const;

    bool m_valid = false;
    quint64 m_generation = 0;
    // Each row's tag: 32 bits of its first field's hash. A row's tag is all that is kept
    // of it, so a table of a million lines costs 4 bytes a line; the rows of a changed tag
    // are found by one pass over this array and their first fields read from the lines.
    std::vector<std::uint32_t> m_rowTags;
    // The tags that several distinct first fields share (a few dozen in a million lines),
    // with how many; every other tag in use stands for one.
    std::unordered_map<std::uint32_t, qsizetype> m_sharedTags;
    qsizetype m_distinct = 0;
};

} // namespace tovalune
