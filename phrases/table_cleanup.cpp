#include "phrases/table_cleanup.h"

#include "base/large_buffer.h"
#include "base/unicode_text.h"
#include "phrases/key_index.h"
#include "phrases/phrase_line.h"

#include <type_traits>

namespace tovalune {

std::vector<qsizetype> removeEmptyLines(PhraseLines& lines)
{
    std::vector<qsizetype> kept;
    detail::reserveLarge(kept, static_cast<std::size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!text::trimmed(lines[i]).empty())
            kept.push_back(i);
    }
    if (kept.size() != static_cast<std::size_t>(lines.size()))
        lines.keepOnly(kept);
    return kept;
}

namespace {

// Keeps one line per key, the last of each standing in the place of the first; lines
// without a key are dropped, except those `keepInPlace` accepts (nullptr: none), which
// stay where they stand among the kept ones. `Index` is the look-up table for that kind
// of key.
template <typename Index, typename KeyOf, typename KeepInPlace>
std::vector<qsizetype> keepLastOfEachKey(PhraseLines& lines, KeyOf keyOf, KeepInPlace keepInPlace)
{
    constexpr bool kKeepsSome = !std::is_same_v<KeepInPlace, std::nullptr_t>;
    std::vector<qsizetype> kept;
    detail::reserveLarge(kept, static_cast<std::size_t>(lines.size()));
    // Where each slot's key was first met: where the slot stands.
    std::vector<qsizetype> firstOfSlot;
    {
        // key -> slot in `kept`; a later line with the same key takes over the slot.
        Index slotOfKey(static_cast<std::size_t>(lines.size()));
        detail::visitKeys(slotOfKey, lines.size(), keyOf,
                          [&](qsizetype i, std::string_view key, std::uint64_t hash) {
                              const auto sameKey = [&](std::uint32_t slot) {
                                  return *keyOf(kept[slot]) == key;
                              };
                              const auto found = slotOfKey.findOrInsert(
                                  key, hash, static_cast<std::uint32_t>(kept.size()), sameKey);
                              if (found) {
                                  kept[*found] = i;
                              } else {
                                  kept.push_back(i);
                                  if constexpr (kKeepsSome)
                                      firstOfSlot.push_back(i);
                              }
                          });
    }
    if constexpr (kKeepsSome) {
        std::vector<qsizetype> merged;
        std::size_t slot = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (keepInPlace(lines[i])) {
                if (merged.empty())
                    merged.assign(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(slot));
                merged.push_back(i);
            } else if (slot < firstOfSlot.size() && firstOfSlot[slot] == i) {
                if (!merged.empty())
                    merged.push_back(kept[slot]);
                ++slot;
            }
        }
        if (!merged.empty()) {
            merged.insert(merged.end(), kept.begin() + static_cast<std::ptrdiff_t>(slot),
                          kept.end());
            kept = std::move(merged);
        }
    }
    lines.keepOnly(kept);
    return kept;
}

} // namespace

std::vector<qsizetype> removeDuplicates(PhraseLines& lines)
{
    const auto codeOf = [&lines](qsizetype i) -> std::optional<std::string_view> {
        if (const auto fields = wellFormedFields(lines[i]))
            return fields->code;
        return std::nullopt;
    };
    return keepLastOfEachKey<detail::ShortKeyIndex>(lines, codeOf, nullptr);
}

std::vector<qsizetype> removeRepeatedEntries(PhraseLines& lines)
{
    // "text\tcode", the start of the trimmed line, names the entry as Rime keys it.
    const auto entryOf = [&lines](qsizetype i) -> std::optional<std::string_view> {
        const auto fields = keptFields(lines[i], CleanupMode::KeepAllEntries);
        if (!fields)
            return std::nullopt;
        return std::string_view(fields->text.data(), static_cast<std::size_t>(fields->code.data() -
                                                                              fields->text.data()) +
                                                         fields->code.size());
    };
    // Rime skips comments; keeping everything keeps them where the user wrote them.
    return keepLastOfEachKey<detail::KeyIndex>(lines, entryOf, isCommentLine);
}

std::vector<qsizetype> cleanUpForSave(PhraseLines& lines, CleanupMode mode)
{
    const std::vector<qsizetype> nonBlank = removeEmptyLines(lines);
    std::vector<qsizetype> kept = mode == CleanupMode::KeepAllEntries ? removeRepeatedEntries(lines)
                                                                      : removeDuplicates(lines);
    for (qsizetype& position : kept)
        position = nonBlank[static_cast<std::size_t>(position)];
    return kept;
}

PhraseCounts countPhrases(const PhraseLines& lines)
{
    detail::KeyIndex firstFields(static_cast<std::size_t>(lines.size()));
    const auto firstFieldOf = [&lines](qsizetype i) -> std::optional<std::string_view> {
        return firstField(lines[i]);
    };
    detail::visitKeys(firstFields, lines.size(), firstFieldOf,
                      [&](qsizetype i, std::string_view field, std::uint64_t hash) {
                          firstFields.findOrInsert(field, hash, static_cast<std::uint32_t>(i),
                                                   [&](std::uint32_t other) {
                                                       return firstField(lines[other]) == field;
                                                   });
                      });
    return {lines.size(), static_cast<qsizetype>(firstFields.size())};
}

} // namespace tovalune
