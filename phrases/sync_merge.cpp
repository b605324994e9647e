#include "phrases/sync_merge.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

namespace tovalune {

namespace {

// What the save keeps one line of: the code, or the text and the code. Both are views
// into the line: the text, its TAB and the code stand together in it.
std::string_view entryKey(const PhraseFields& fields, CleanupMode mode)
{
    if (mode == CleanupMode::OnePerCode)
        return fields.code;
    return {fields.text.data(),
            static_cast<std::size_t>(fields.code.data() + fields.code.size() - fields.text.data())};
}

// The line without its line end: a file written on Windows and one written here say the
// same entry.
std::string_view withoutLineEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

struct Entry {
    std::string_view line;
    qsizetype row = -1;
};

// One side's entries, each as its last line gives it (the one the save keeps), with the
// row it stands in; keys and lines are views into the side's table, which outlives it.
// Hashing keeps a merge of 100,000 entries on each of three sides well under a second.
struct Side {
    std::unordered_map<std::string_view, Entry> entries;
    std::vector<std::string_view> order;

    const Entry* find(std::string_view key) const
    {
        const auto found = entries.find(key);
        return found == entries.end() ? nullptr : &found->second;
    }
};

Side readSide(const PhraseLines& lines, CleanupMode mode)
{
    Side side;
    side.entries.reserve(static_cast<std::size_t>(lines.size()));
    side.order.reserve(static_cast<std::size_t>(lines.size()));
    for (qsizetype row = 0; row < lines.size(); ++row) {
        const std::string_view line = lines[row];
        const std::optional<PhraseFields> fields = keptFields(line, mode);
        if (!fields)
            continue;
        const std::string_view key = entryKey(*fields, mode);
        auto [found, inserted] = side.entries.try_emplace(key, Entry{withoutLineEnd(line), row});
        if (inserted)
            side.order.push_back(key);
        else
            found->second = {withoutLineEnd(line), row};
    }
    return side;
}

} // namespace

std::vector<SyncRow> compareForSync(const std::optional<PhraseLines>& base,
                                    const PhraseLines& theirs, const PhraseLines& ours,
                                    CleanupMode mode)
{
    const Side there = readSide(theirs, mode);
    const Side here = readSide(ours, mode);
    const std::optional<Side> before =
        base ? std::optional<Side>(readSide(*base, mode)) : std::nullopt;

    // Their order first, then the keys only this table or the base knows.
    std::vector<std::string_view> keys = there.order;
    for (const Side* side : {&here, before ? &*before : nullptr}) {
        if (!side)
            continue;
        for (const std::string_view key : side->order) {
            if (!there.find(key) && (side == &here || !here.find(key)))
                keys.push_back(key);
        }
    }

    std::vector<SyncRow> rows;
    rows.reserve(keys.size());
    for (const std::string_view key : keys) {
        const Entry* t = there.find(key);
        const Entry* o = here.find(key);
        const Entry* b = before ? before->find(key) : nullptr;
        SyncRow row;
        row.theirs = t ? std::string(t->line) : std::string();
        row.ours = o ? std::string(o->line) : std::string();
        row.oursRow = o ? o->row : -1;
        const auto same = [](const Entry* x, const Entry* y) {
            return x && y ? x->line == y->line : x == y;
        };
        if (same(t, o)) {
            if (!t)
                continue;
            row.status = SyncStatus::Present;
        } else if (!before) {
            // Nothing says which side changed: only what is missing here is brought.
            if (t && !o)
                row.status = SyncStatus::Added;
            else if (t && o)
                row.status = SyncStatus::Conflict;
            else
                continue;
        } else if (same(t, b)) {
            // Changed here only: this side stands.
            continue;
        } else if (same(o, b)) {
            row.status = !t ? SyncStatus::Deleted : !b ? SyncStatus::Added : SyncStatus::Modified;
        } else {
            row.status = SyncStatus::Conflict;
        }
        row.tickedByDefault =
            row.status != SyncStatus::Conflict && row.status != SyncStatus::Present;
        rows.push_back(std::move(row));
    }
    return rows;
}

PhraseLines applySyncRows(const PhraseLines& ours, const std::vector<SyncRow>& rows,
                          const std::vector<bool>& ticked)
{
    std::map<qsizetype, const SyncRow*> atRow;
    std::vector<const SyncRow*> appended;
    for (std::size_t i = 0; i < rows.size() && i < ticked.size(); ++i) {
        const SyncRow& row = rows[i];
        if (!ticked[i] || row.status == SyncStatus::Present)
            continue;
        if (row.oursRow >= 0)
            atRow[row.oursRow] = &row;
        else if (!row.theirs.empty())
            appended.push_back(&row);
    }
    PhraseLines merged;
    for (qsizetype i = 0; i < ours.size(); ++i) {
        const auto found = atRow.find(i);
        if (found == atRow.end()) {
            merged.append(ours[i]);
        } else if (!found->second->theirs.empty()) {
            merged.append(found->second->theirs + '\n');
        }
    }
    for (const SyncRow* row : appended)
        merged.append(row->theirs + '\n');
    return merged;
}

} // namespace tovalune
