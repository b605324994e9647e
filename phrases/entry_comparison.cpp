#include "phrases/entry_comparison.h"

#include "phrases/phrase_line.h"

#include <QStringList>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tovalune {

namespace {

// "text\tcode": Rime's key for an entry, contiguous in the trimmed line.
std::string_view entryKey(const RimeEntry& entry)
{
    return {entry.text.data(),
            static_cast<std::size_t>(entry.code.data() - entry.text.data()) + entry.code.size()};
}

std::unordered_set<std::string_view> entryKeys(const PhraseLines& lines)
{
    std::unordered_set<std::string_view> keys;
    keys.reserve(static_cast<std::size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto entry = rimeEntry(lines[i]))
            keys.insert(entryKey(*entry));
    }
    return keys;
}

} // namespace

RemovedEntries removedEntries(const PhraseLines& before, const PhraseLines& after)
{
    RemovedEntries removed;
    if (after.size() >= before.size())
        return removed;
    const std::unordered_set<std::string_view> kept = entryKeys(after);
    // Of the lines that stood for one lost entry, the most complete names the reason: a
    // weighted line lost to another text on its code says more than a copy without weight.
    enum Reason { MergedByCode, WithoutWeight, OtherShape };
    std::unordered_map<std::string_view, Reason> lost;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto entry = rimeEntry(before[i]);
        if (!entry || kept.contains(entryKey(*entry)))
            continue;
        const Reason reason = entry->fieldCount == 3   ? MergedByCode
                              : entry->fieldCount == 2 ? WithoutWeight
                                                       : OtherShape;
        const auto [at, inserted] = lost.try_emplace(entryKey(*entry), reason);
        if (!inserted)
            at->second = std::min(at->second, reason);
    }
    for (const auto& [key, reason] : lost) {
        switch (reason) {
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

EntryDifference compareEntries(const PhraseLines& now, const PhraseLines& other)
{
    const std::unordered_set<std::string_view> nowKeys = entryKeys(now);
    const std::unordered_set<std::string_view> otherKeys = entryKeys(other);
    EntryDifference difference;
    difference.entries = static_cast<qsizetype>(otherKeys.size());
    for (std::string_view key : otherKeys)
        difference.added += nowKeys.contains(key) ? 0 : 1;
    for (std::string_view key : nowKeys)
        difference.removed += otherKeys.contains(key) ? 0 : 1;
    return difference;
}

} // namespace tovalune
