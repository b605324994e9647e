/*
 * Works out which entries, meaning pairs of text and code regardless of weight, drop out between
 * two phrase tables, or would drop out when the save keeps one line per code. Both questions feed
 * the same tally, which counts an entry once under one reason however many lines held it, and the
 * counts can then be put into words for the user. The tally holds views into the lines, so a table
 * must stay unchanged until its counts are taken. A separate set compares two tables in both
 * directions.
 */
#include "phrases/entry_comparison.h"

#include "phrases/key_index.h"
#include "phrases/phrase_line.h"

#include <QStringList>

#include <algorithm>
#include <string_view>
#include <vector>

namespace tovalune {

namespace {

// "text\tcode": Rime's key for an entry, contiguous in the trimmed line.
std::string_view entryKey(const RimeEntry& entry)
{
    // Text and code must be views into one buffer with the text first: the key runs from the start
    // of the text to the end of the code, so the TAB between them is part of it.
    return {entry.text.data(),
            static_cast<std::size_t>(entry.code.data() - entry.text.data()) + entry.code.size()};
}

std::optional<std::string_view> entryKeyOf(std::string_view line)
{
    if (const auto entry = rimeEntry(line))
        return entryKey(*entry);
    return std::nullopt;
}

// The lost entries, each once; of the lines that stood for one entry, the most complete
// names the reason: a weighted line lost to another text on its code says more than a
// copy without weight.
class LostEntries {
public:
    void add(const RimeEntry& entry)
    {
        // Only the number of fields decides the reason; why the entry really went is not looked
        // into.
        const Reason reason = entry.fieldCount == 3   ? MergedByCode
                              : entry.fieldCount == 2 ? WithoutWeight
                                                      : OtherShape;
        m_lost.push_back({entryKey(entry), reason});
    }

    RemovedEntries counts()
    {
        // Sorted, each entry's lines stand together with the most complete first. A flat
        // list sorts a quarter of a million lost lines several times faster than a
        // node-based hash inserts them.
        std::sort(m_lost.begin(), m_lost.end());
        RemovedEntries removed;
        for (std::size_t i = 0; i < m_lost.size(); ++i) {
            // Equal keys are neighbours after the sort, so comparing with the previous one is
            // enough to count an entry once.
            if (i > 0 && m_lost[i].key == m_lost[i - 1].key)
                continue;
            switch (m_lost[i].reason) {
            case MergedByCode:
                ++removed.mergedByCode;
                break;
            case WithoutWeight:
                ++removed.withoutWeight;
                break;
            case OtherShape:
                ++removed.otherShapes;
                break;
            }
        }
        return removed;
    }

private:
    // The order matters: the sort puts the smaller value first and the first line of a key is the
    // one counted. An entry lost as both a three-field and a two-field line adds 1 to mergedByCode
    // and nothing to withoutWeight.
    enum Reason { MergedByCode, WithoutWeight, OtherShape };
    struct Lost {
        // Must stay the first member, as the defaulted comparison goes by key before reason.
        std::string_view key;
        Reason reason;
        auto operator<=>(const Lost&) const = default;
    };
    std::vector<Lost> m_lost;
};

} // namespace

RemovedEntries removedEntries(const PhraseLines& before, const PhraseLines& after)
{
    // Only a table that got shorter is compared; with as many lines as before, exchanged entries
    // are not reported.
    if (after.size() >= before.size())
        return {};
    const auto keptKey = [&after](qsizetype i) { return entryKeyOf(after[i]); };
    detail::KeyIndex kept(static_cast<std::size_t>(after.size()));
    detail::visitKeys(kept, after.size(), keptKey,
                      [&](qsizetype i, std::string_view key, std::uint64_t hash) {
                          kept.findOrInsert(key, hash, static_cast<std::uint32_t>(i),
                                            [&](std::uint32_t id) { return keptKey(id) == key; });
                      });
    LostEntries lost;
    const auto beforeKey = [&before](qsizetype i) { return entryKeyOf(before[i]); };
    detail::visitKeys(
        kept, before.size(), beforeKey, [&](qsizetype i, std::string_view key, std::uint64_t hash) {
            // Weight is not in the key, so an entry whose weight alone changed counts as kept.
            if (!kept.find(hash, [&](std::uint32_t id) { return keptKey(id) == key; }))
                lost.add(*rimeEntry(before[i]));
        });
    return lost.counts();
}

namespace {

// Calls `lost(position, entry)` for each line whose entry the one-line-per-code clean-up
// would take from Rime.
template <typename Lost> void visitLostBySaveCleanup(const PhraseLines& lines, Lost&& lost)
{
    // The line each code keeps: the last well-formed line with that code.
    const auto codeOf = [&lines](qsizetype i) -> std::optional<std::string_view> {
        if (const auto fields = wellFormedFields(lines[i]))
            return fields->code;
        return std::nullopt;
    };
    std::vector<qsizetype> keptLine;
    detail::KeyIndex slotOfCode(static_cast<std::size_t>(lines.size()));
    detail::visitKeys(slotOfCode, lines.size(), codeOf,
                      [&](qsizetype i, std::string_view code, std::uint64_t hash) {
                          // The id offered for a new code is the index its line gets in keptLine,
                          // so the push_back below must happen exactly when nothing was found.
                          // Otherwise slots and lines drift apart.
                          const auto found = slotOfCode.findOrInsert(
                              code, hash, static_cast<std::uint32_t>(keptLine.size()),
                              [&](std::uint32_t slot) { return *codeOf(keptLine[slot]) == code; });
                          if (found)
                              keptLine[*found] = i;
                          else
                              keptLine.push_back(i);
                      });
    const auto entryCodeOf = [&lines](qsizetype i) -> std::optional<std::string_view> {
        if (const auto entry = rimeEntry(lines[i]))
            return entry->code;
        return std::nullopt;
    };
    detail::visitKeys(slotOfCode, lines.size(), entryCodeOf,
                      [&](qsizetype i, std::string_view code, std::uint64_t hash) {
                          const auto slot = slotOfCode.find(hash, [&](std::uint32_t candidate) {
                              return *codeOf(keptLine[candidate]) == code;
                          });
                          // Rime keeps offering this entry when the line kept for its code
                          // has its text.
                          const RimeEntry entry = *rimeEntry(lines[i]);
                          // No slot means that no well-formed line has this code, so nothing of it
                          // stays. With 甲 and then 乙 on one code, both well-formed, the slot ends
                          // at 乙: the line of 甲 is lost, while another line with 乙 on that code is
                          // not.
                          if (!slot || wellFormedFields(lines[keptLine[*slot]])->text != entry.text)
                              lost(i, entry);
                      });
}

} // namespace

RemovedEntries removedBySaveCleanup(const PhraseLines& lines)
{
    LostEntries lost;
    visitLostBySaveCleanup(lines, [&](qsizetype, const RimeEntry& entry) { lost.add(entry); });
    return lost.counts();
}

// Lists lines, not distinct entries: two lines holding the same lost entry both appear, though
// removedBySaveCleanup counts them once.
std::vector<qsizetype> linesLostBySaveCleanup(const PhraseLines& lines)
{
    std::vector<qsizetype> positions;
    visitLostBySaveCleanup(lines, [&](qsizetype i, const RimeEntry&) { positions.push_back(i); });
    return positions;
}

// Reasons with a count of 0 are left out, so nothing removed gives an empty string.
QString describeRemovedEntries(const RemovedEntries& removed)
{
    QStringList parts;
    if (removed.mergedByCode > 0)
        parts.append(QStringLiteral("合并同码 %1 条").arg(removed.mergedByCode));
    if (removed.withoutWeight > 0)
        parts.append(QStringLiteral("去掉无权重 %1 条").arg(removed.withoutWeight));
    if (removed.otherShapes > 0)
        parts.append(QStringLiteral("去掉多字段 %1 条").arg(removed.otherShapes));
    return parts.join(QStringLiteral("、"));
}

EntrySet::EntrySet(const PhraseLines& lines)
{
    m_keys.reserve(static_cast<std::size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto key = entryKeyOf(lines[i]))
            m_keys.insert(*key);
    }
}

// This set is the earlier side. With 甲 and 乙 here and 乙, 丙, 丙 in the other table, each text on its
// own code, entries is 2, added 1 and removed 1. An entry whose text was changed counts as one
// added and one removed.
EntryDifference EntrySet::compare(const PhraseLines& other) const
{
    const EntrySet otherSet(other);
    EntryDifference difference;
    difference.entries = static_cast<qsizetype>(otherSet.m_keys.size());
    for (std::string_view key : otherSet.m_keys)
        difference.added += m_keys.contains(key) ? 0 : 1;
    for (std::string_view key : m_keys)
        difference.removed += otherSet.m_keys.contains(key) ? 0 : 1;
    return difference;
}

} // namespace tovalune
