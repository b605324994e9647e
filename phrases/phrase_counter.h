#pragma once

// The counts of countPhrases kept up to date line by line: after a single-line change the
// count label needs the changed line's first field looked up, not the whole table
// counted again. Kept for the confirm of one entry at 100,000 lines (bench/README.md),
// where counting the whole table after every save was the largest part of the window's
// busy time.

#include "phrases/phrase_lines.h"
#include "phrases/table_cleanup.h"

#include <cstdint>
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
    // Counts `hash`, the first field of the line at `row`, as one more line; false when a
    // different first field has the same hash, which the kept counts cannot tell apart.
    bool add(const PhraseLines& lines, qsizetype row, std::uint64_t hash);
    void remove(std::uint64_t hash);
    std::size_t slotOf(std::uint64_t hash) const;
    void grow();

    struct Slot {
        // The first field's hash; 0 for an empty slot.
        std::uint64_t hash = 0;
        std::uint32_t lines = 0;
        // While counting the whole table: the first row with this first field.
        std::uint32_t firstRow = 0;
    };

    bool m_valid = false;
    quint64 m_generation = 0;
    // The hash of each row's first field, for the row's old text when it changes.
    std::vector<std::uint64_t> m_rowHashes;
    // Open addressing with linear probing and backward-shift removal.
    std::vector<Slot> m_slots;
    qsizetype m_distinct = 0;
};

} // namespace tovalune
