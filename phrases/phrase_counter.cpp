/*
 * Counts a table's lines and its distinct first fields, and keeps the second figure right through
 * small edits. A full count reduces each row's first field to a 32-bit tag; after an announced
 * edit, the stored tags lead to the few rows whose fields must be read again. Fields that share a
 * tag are compared as text, so a hash collision does not change the result. The stored tags have
 * to match the table row for row, so an edit must be announced before the next one is made. What
 * cannot be followed drops the state, and the next request counts afresh.
 */
#include "phrases/phrase_counter.h"

#include "base/large_buffer.h"
#include "phrases/key_index.h"
#include "phrases/phrase_line.h"

#include <algorithm>
#include <string_view>

namespace tovalune {

namespace {

// Must cut the hash to 32 bits just as build does, or an edited row would not meet the other rows
// with the same field.
std::uint32_t tagOf(std::string_view line)
{
    return static_cast<std::uint32_t>(detail::hashKey(firstField(line)));
}

// A whole recount is cheaper than the per-tag passes of a large insertion (a merge).
constexpr qsizetype kMostFollowedRows = 16;

} // namespace

PhraseCounts PhraseCounter::counts(const PhraseLines& lines)
{
    // A generation other than the recorded one means the lines changed without being announced, so
    // the kept tags may no longer fit the rows.
    if (!m_valid || m_generation != lines.generation()) {
        build(lines);
        // A whole count follows a whole-table change (a read, a save's clean-up, Organize):
        // the large arrays of that change and of the count were freed just now.
        if (static_cast<std::size_t>(lines.size()) * 8 >= detail::kLargeRangeBytes)
            detail::returnFreedMemory();
    }
    // build leaves the state invalid only when the rows do not fit 32-bit numbers; such a table is
    // counted in full at each call.
    if (!m_valid)
        return countPhrases(lines);
    return {lines.size(), m_distinct};
}

void PhraseCounter::forget()
{
    m_valid = false;
    m_rowTags = {};
    m_sharedTags = {};
    m_distinct = 0;
}

void PhraseCounter::build(const PhraseLines& lines)
{
    forget();
    // Rows are kept in 32 bits, as the clean-ups' indexes keep them.
    if (lines.size() >= qsizetype(UINT32_MAX))
        return;
    const auto rows = static_cast<std::size_t>(lines.size());
    detail::reserveLarge(m_rowTags, rows);
    m_rowTags.resize(rows);
    // The first row of each tag, while counting: a row whose first field differs from
    // that row's shares the tag with another field, and is settled after the pass.
    struct Slot {
        std::uint32_t tag;
        std::uint32_t rowPlusOne;
    };
    // More than a third of the slots stay empty, which is what ends every probe below: 100 rows
    // get 151 slots. A zero rowPlusOne marks a free slot, hence the stored row number is one too
    // high.
    detail::ZeroedArray<Slot> slots(std::max<std::size_t>(16, rows * 3 / 2 + 1));
    std::vector<std::uint32_t> otherFields;
    for (std::size_t row = 0; row < rows; ++row) {
        const std::string_view field = firstField(lines[static_cast<qsizetype>(row)]);
        const auto tag = static_cast<std::uint32_t>(detail::hashKey(field));
        m_rowTags[row] = tag;
        // Scales the tag to a slot number below slots.size() without a division: tag 0x80000000
        // with 16 slots starts at slot 8. From there the probe steps forward and wraps at the end.
        for (std::size_t at = static_cast<std::size_t>((std::uint64_t(tag) * slots.size()) >> 32);;
             at = at + 1 == slots.size() ? 0 : at + 1) {
            Slot& slot = slots[at];
            if (slot.rowPlusOne == 0) {
                slot = {tag, static_cast<std::uint32_t>(row + 1)};
                ++m_distinct;
                break;
            }
            if (slot.tag == tag) {
                if (firstField(lines[slot.rowPlusOne - 1]) != field)
                    otherFields.push_back(static_cast<std::uint32_t>(row));
                break;
            }
        }
    }
    if (!otherFields.empty()) {
        // The tags several fields share were counted once: their rows are counted again
        // one by one.
        std::vector<std::uint32_t> shared;
        for (std::uint32_t row : otherFields)
            shared.push_back(m_rowTags[row]);
        std::sort(shared.begin(), shared.end());
        shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
        // The empty row range means no row is new. m_sharedTags is still empty, so distinctOf
        // gives 1 for each of these tags, just what the pass counted: a tag with two fields adds 2
        // - 1.
        recount(lines, 0, 0, shared);
    }
    m_valid = true;
    m_generation = lines.generation();
}

// Also gives 1 for a tag that no row has, so recount asks only about tags that existed before the
// change.
qsizetype PhraseCounter::distinctOf(std::uint32_t tag) const
{
    const auto found = m_sharedTags.find(tag);
    return found == m_sharedTags.end() ? 1 : found->second;
}

// Expects m_rowTags to describe the table after the change, while m_sharedTags and m_distinct
// still describe it before.
void PhraseCounter::recount(const PhraseLines& lines, qsizetype first, qsizetype count,
                            const std::vector<std::uint32_t>& oldTags)
{
    struct Group {
        std::uint32_t tag;
        bool existed;
        std::vector<std::string_view> fields;
    };
    std::vector<Group> groups;
    const auto groupOf = [&groups](std::uint32_t tag) -> Group* {
        for (Group& group : groups) {
            if (group.tag == tag)
                return &group;
        }
        return nullptr;
    };
    for (std::uint32_t tag : oldTags) {
        if (!groupOf(tag))
            groups.push_back({tag, true, {}});
    }
    // These tags start as not existing before; the pass below corrects that when an unchanged row
    // has the tag too.
    for (qsizetype row = first; row < first + count; ++row) {
        if (!groupOf(m_rowTags[static_cast<std::size_t>(row)]))
            groups.push_back({m_rowTags[static_cast<std::size_t>(row)], false, {}});
    }
    const std::size_t rows = m_rowTags.size();
    for (std::size_t row = 0; row < rows; ++row) {
        Group* group = groupOf(m_rowTags[row]);
        if (!group)
            continue;
        const auto at = static_cast<qsizetype>(row);
        // A row outside the changed ones had the tag before the change as well.
        if (at < first || at >= first + count)
            group->existed = true;
        const std::string_view field = firstField(lines[at]);
        if (std::find(group->fields.begin(), group->fields.end(), field) == group->fields.end())
            group->fields.push_back(field);
    }
    for (const Group& group : groups) {
        // If the only "a" becomes "b", new to the table, the old tag gives 0 - 1 and the new one 1
        // - 0, so the total stays. A tag left without rows ends with no fields and is erased
        // below.
        const qsizetype before = group.existed ? distinctOf(group.tag) : 0;
        const auto after = static_cast<qsizetype>(group.fields.size());
        m_distinct += after - before;
        if (after >= 2)
            m_sharedTags[group.tag] = after;
        else
            m_sharedTags.erase(group.tag);
    }
}

void PhraseCounter::rowChanged(const PhraseLines& lines, qsizetype row)
{
    if (!m_valid || row >= static_cast<qsizetype>(m_rowTags.size()))
        return forget();
    // Read before it is overwritten: the old tag is the only trace here of the field the row had.
    const std::uint32_t old = m_rowTags[static_cast<std::size_t>(row)];
    m_rowTags[static_cast<std::size_t>(row)] = tagOf(lines[row]);
    recount(lines, row, 1, {old});
    // Taking over the generation vouches for all changes so far, so one left unannounced earlier
    // would go unnoticed.
    m_generation = lines.generation();
}

void PhraseCounter::rowsInserted(const PhraseLines& lines, qsizetype first, qsizetype count)
{
    if (!m_valid || first > static_cast<qsizetype>(m_rowTags.size()) ||
        lines.size() >= qsizetype(UINT32_MAX) || count > kMostFollowedRows)
        return forget();
    detail::reserveMore(m_rowTags, static_cast<std::size_t>(count));
    // The zeros only open the gap that keeps later tags beside their rows; real tags replace them
    // before recount reads the array.
    m_rowTags.insert(m_rowTags.begin() + first, static_cast<std::size_t>(count), 0);
    for (qsizetype row = first; row < first + count; ++row)
        m_rowTags[static_cast<std::size_t>(row)] = tagOf(lines[row]);
    recount(lines, first, count, {});
    m_generation = lines.generation();
}

void PhraseCounter::rowRemoved(const PhraseLines& lines, qsizetype row)
{
    if (!m_valid || row >= static_cast<qsizetype>(m_rowTags.size()))
        return forget();
    // The line has already left the table, so its tag can come only from the stored array.
    const std::uint32_t old = m_rowTags[static_cast<std::size_t>(row)];
    m_rowTags.erase(m_rowTags.begin() + row);
    recount(lines, 0, 0, {old});
    m_generation = lines.generation();
}

} // namespace tovalune
