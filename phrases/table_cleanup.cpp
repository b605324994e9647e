#include "phrases/table_cleanup.h"

#include "base/large_buffer.h"
#include "base/unicode_text.h"
#include "phrases/key_index.h"
#include "phrases/phrase_line.h"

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

std::vector<qsizetype> removeDuplicates(PhraseLines& lines)
{
    const auto codeOf = [&lines](qsizetype i) -> std::optional<std::string_view> {
        if (const auto fields = wellFormedFields(lines[i]))
            return fields->code;
        return std::nullopt;
    };
    std::vector<qsizetype> kept;
    detail::reserveLarge(kept, static_cast<std::size_t>(lines.size()));
    {
        // code -> slot in `kept`; a later line with the same code takes over the slot.
        detail::ShortKeyIndex slotOfCode(static_cast<std::size_t>(lines.size()));
        detail::visitKeys(slotOfCode, lines.size(), codeOf,
                          [&](qsizetype i, std::string_view code, std::uint64_t hash) {
                              const auto sameCode = [&](std::uint32_t slot) {
                                  return *codeOf(kept[slot]) == code;
                              };
                              const auto found = slotOfCode.findOrInsert(
                                  code, hash, static_cast<std::uint32_t>(kept.size()), sameCode);
                              if (found)
                                  kept[*found] = i;
                              else
                                  kept.push_back(i);
                          });
    }
    lines.keepOnly(kept);
    return kept;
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
    std::vector<qsizetype> kept;
    detail::reserveLarge(kept, static_cast<std::size_t>(lines.size()));
    {
        detail::KeyIndex slotOfEntry(static_cast<std::size_t>(lines.size()));
        detail::visitKeys(slotOfEntry, lines.size(), entryOf,
                          [&](qsizetype i, std::string_view entry, std::uint64_t hash) {
                              const auto sameEntry = [&](std::uint32_t slot) {
                                  return *entryOf(kept[slot]) == entry;
                              };
                              const auto found = slotOfEntry.findOrInsert(
                                  entry, hash, static_cast<std::uint32_t>(kept.size()), sameEntry);
                              if (found)
                                  kept[*found] = i;
                              else
                                  kept.push_back(i);
                          });
    }
    lines.keepOnly(kept);
    return kept;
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
