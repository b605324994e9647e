#include "phrases/sync_merge.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

namespace tovalune {

namespace {

// What the save keeps one line of: the code, or the text and the code.
std::string entryKey(const PhraseFields& fields, CleanupMode mode)
{
    if (mode == CleanupMode::OnePerCode)
        return std::string(fields.code);
    std::string key(fields.text);
    key += '\t';
    key += fields.code;
    return key;
}

// The line without its line end: a file written on Windows and one written here say the
// same entry.
std::string_view withoutLineEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

struct Side {
    // The entry of each key as its last line gives it (the one the save keeps), and the
    // row it stands in.
    std::map<std::string, std::pair<std::string, qsizetype>> entries;
    std::vector<std::string> order;
};

Side readSide(const PhraseLines& lines, CleanupMode mode)
{
    Side side;
    for (qsizetype row = 0; row < lines.size(); ++row) {
        const std::string_view line = lines[row];
        const std::optional<PhraseFields> fields = keptFields(line, mode);
        if (!fields)
            continue;
        const std::string key = entryKey(*fields, mode);
        auto [found, inserted] =
            side.entries.try_emplace(key, std::string(withoutLineEnd(line)), row);
        if (inserted)
            side.order.push_back(key);
        else
            found->second = {std::string(withoutLineEnd(line)), row};
    }
    return side;
}

const std::pair<std::string, qsizetype>* find(const Side& side, const std::string& key)
{
    const auto found = side.entries.find(key);
    return found == side.entries.end() ? nullptr : &found->second;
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

    std::vector<std::string> keys = there.order;
    std::set<std::string> seen(keys.begin(), keys.end());
    for (const Side* side : {&here, before ? &*before : nullptr}) {
        if (!side)
            continue;
        for (const std::string& key : side->order) {
            if (seen.insert(key).second)
                keys.push_back(key);
        }
    }

    std::vector<SyncRow> rows;
    for (const std::string& key : keys) {
        const auto* t = find(there, key);
        const auto* o = find(here, key);
        const auto* b = before ? find(*before, key) : nullptr;
        SyncRow row;
        row.theirs = t ? t->first : std::string();
        row.ours = o ? o->first : std::string();
        row.oursRow = o ? o->second : -1;
        const auto same = [](const std::pair<std::string, qsizetype>* x,
                             const std::pair<std::string, qsizetype>* y) {
            return x && y ? x->first == y->first : x == y;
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
