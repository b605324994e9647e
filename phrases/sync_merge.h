#pragma once

// Merging another computer's copy of the phrase table into this one, three ways: what
// changed there since the copy was last merged (the base) is brought here, what changed
// here stays, and an entry changed on both sides is a conflict the user settles. Entries
// are matched by what the save keeps one of: the code (one line per code), or the text
// and code (every entry kept).

#include "phrases/phrase_line.h"
#include "phrases/phrase_lines.h"

#include <optional>
#include <string>
#include <vector>

namespace tovalune {

enum class SyncStatus {
    Added,    // 新增: there and not here, and not in the base
    Deleted,  // 已删除: gone there, unchanged here
    Modified, // 已修改: changed there (text or weight), unchanged here
    Conflict, // 冲突: changed on both sides, differently
    Present,  // 已有: the same on both sides
};

struct SyncRow {
    SyncStatus status = SyncStatus::Present;
    // The lines as stored, empty where the side has no such entry.
    std::string theirs;
    std::string ours;
    // The row of `ours` in this table, -1 when there is none.
    qsizetype oursRow = -1;
    // Whether applying the merge takes the row by default: additions, deletions and
    // modifications; never a conflict or what is already here.
    bool tickedByDefault = false;
};

// The rows of a merge of `theirs` into `ours`, in the order of `theirs`, then the
// entries only `ours` and the base know. Without a base (the first merge from that
// computer) nothing is deleted or modified: an entry on both sides that differs is a
// conflict. Lines that are no entries (blank, malformed, comments) take no part.
std::vector<SyncRow> compareForSync(const std::optional<PhraseLines>& base,
                                    const PhraseLines& theirs, const PhraseLines& ours,
                                    CleanupMode mode);

// `ours` with the ticked rows applied: deletions removed, modifications (and conflicts
// ticked by the user: their side taken) put in place, additions appended in order.
PhraseLines applySyncRows(const PhraseLines& ours, const std::vector<SyncRow>& rows,
                          const std::vector<bool>& ticked);

} // namespace tovalune
