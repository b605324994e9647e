#include "phrases/table_cleanup.h"

#include "base/large_buffer.h"
#include "base/unicode_text.h"
#include "phrases/key_index.h"
#include "phrases/phrase_line.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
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

// A keyed line on its way to the look-up of its part of the table. A key of up to eight
// bytes (every Wubi code) is held whole, so that a repeated code is settled without
// reading its lines again; a longer key is held by its hash and compared byte for byte
// when the hashes agree.
struct KeyedLine {
    std::uint64_t value;
    std::uint32_t line;
    // kEmptySlot in an empty slot; kLongKey; otherwise kShortKey plus the key's length.
    std::uint32_t kind;
};
constexpr std::uint32_t kEmptySlot = 0;
constexpr std::uint32_t kLongKey = 1;
constexpr std::uint32_t kShortKey = 2;
constexpr std::size_t kWholeKeyBytes = 8;

KeyedLine keyedLine(std::string_view key, std::uint32_t line)
{
    if (key.size() > kWholeKeyBytes)
        return {detail::hashKey(key), line, kLongKey};
    std::uint64_t value = 0;
    std::memcpy(&value, key.data(), key.size());
    return {value, line, kShortKey + static_cast<std::uint32_t>(key.size())};
}

// Spreads every bit of a key's value over the top bits (its part) and the low bits (its
// slot).
std::uint64_t placeOf(const KeyedLine& keyed)
{
    return detail::mixBits(keyed.value ^ (std::uint64_t(keyed.kind) * 0x9E3779B97F4A7C15ull));
}

// In the per-line array: a line that is dropped, or a keyed line before its look-up.
// Every other value is the position of the line that stands there.
constexpr std::uint32_t kNoLine = 0xFFFFFFFFu;
constexpr std::uint32_t kKeyed = 0xFFFFFFFEu;

// Keys per part of the table: the part's slots (twice as many, 16 bytes each) then stay
// in the processor's second-level cache while the part is looked up.
constexpr std::size_t kKeysPerPart = 4096;

// Keeps one line per key, the last of each standing in the place of the first; lines
// without a key are dropped, except those `keepInPlace` accepts (nullptr: none), which
// stay where they stand among the kept ones.
//
// With a million lines a single hash table of the keys is tens of megabytes, and nearly
// every look-up in it waited on memory. Instead the keys are hashed in one pass over the
// lines, handed out by the top bits of their hash to parts of a few thousand keys, and
// each part is looked up in a table small enough to stay in the cache. Every pass reads
// or writes memory in order, except the few lines that are compared byte for byte.
template <typename KeyOf, typename KeepInPlace>
std::vector<qsizetype> keepLastOfEachKey(PhraseLines& lines, KeyOf keyOf, KeepInPlace keepInPlace)
{
    constexpr bool kKeepsSome = !std::is_same_v<KeepInPlace, std::nullptr_t>;
    const auto count = static_cast<std::size_t>(lines.size());
    if (count >= kKeyed)
        throw std::length_error("too many lines");

    // What stands at each line's place: itself, the last line of its key, or nothing.
    std::vector<std::uint32_t> standing;
    detail::reserveLarge(standing, count);
    std::vector<KeyedLine> keys;
    detail::reserveLarge(keys, count);
    for (std::size_t i = 0; i < count; ++i) {
        if (const std::optional<std::string_view> key = keyOf(static_cast<qsizetype>(i))) {
            keys.push_back(keyedLine(*key, static_cast<std::uint32_t>(i)));
            standing.push_back(kKeyed);
        } else {
            bool kept = false;
            if constexpr (kKeepsSome)
                kept = keepInPlace(lines[static_cast<qsizetype>(i)]);
            standing.push_back(kept ? static_cast<std::uint32_t>(i) : kNoLine);
        }
    }

    // The parts: a power of two, chosen by the top bits of the key's place.
    unsigned partBits = 0;
    while ((std::size_t(1) << partBits) * kKeysPerPart < keys.size())
        ++partBits;
    const auto partOf = [partBits](std::uint64_t place) {
        return partBits == 0 ? std::size_t(0) : static_cast<std::size_t>(place >> (64 - partBits));
    };
    const std::size_t parts = std::size_t(1) << partBits;
    std::vector<std::size_t> partStart(parts + 1, 0);
    std::vector<KeyedLine> byPart;
    if (parts == 1) {
        partStart[1] = keys.size();
        byPart = std::move(keys);
    } else {
        for (const KeyedLine& keyed : keys)
            ++partStart[partOf(placeOf(keyed)) + 1];
        for (std::size_t part = 0; part < parts; ++part)
            partStart[part + 1] += partStart[part];
        detail::reserveLarge(byPart, keys.size());
        byPart.resize(keys.size());
        std::vector<std::size_t> next(partStart.begin(), partStart.end() - 1);
        for (const KeyedLine& keyed : keys)
            byPart[next[partOf(placeOf(keyed))]++] = keyed;
        keys = {};
    }

    // Each part in line order: the first line of a key takes the place, a later one takes
    // over what stands there.
    std::size_t largestPart = 0;
    for (std::size_t part = 0; part < parts; ++part)
        largestPart = std::max(largestPart, partStart[part + 1] - partStart[part]);
    std::size_t slotCount = 16;
    while (slotCount < 2 * largestPart)
        slotCount *= 2;
    std::vector<KeyedLine> slots(slotCount);
    for (std::size_t part = 0; part < parts; ++part) {
        const std::size_t size = partStart[part + 1] - partStart[part];
        std::size_t used = 16;
        while (used < 2 * size)
            used *= 2;
        const std::size_t mask = used - 1;
        std::fill(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(used), KeyedLine{});
        for (std::size_t k = partStart[part]; k < partStart[part + 1]; ++k) {
            const KeyedLine& keyed = byPart[k];
            for (std::size_t at = static_cast<std::size_t>(placeOf(keyed)) & mask;;
                 at = (at + 1) & mask) {
                KeyedLine& slot = slots[at];
                if (slot.kind == kEmptySlot) {
                    slot = keyed;
                    standing[keyed.line] = keyed.line;
                    break;
                }
                if (slot.value == keyed.value && slot.kind == keyed.kind &&
                    (keyed.kind != kLongKey || *keyOf(static_cast<qsizetype>(slot.line)) ==
                                                   *keyOf(static_cast<qsizetype>(keyed.line)))) {
                    standing[slot.line] = keyed.line;
                    standing[keyed.line] = kNoLine;
                    break;
                }
            }
        }
    }
    byPart = {};

    std::vector<qsizetype> kept;
    detail::reserveLarge(kept, count);
    for (const std::uint32_t line : standing) {
        if (line != kNoLine)
            kept.push_back(line);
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
    return keepLastOfEachKey(lines, codeOf, nullptr);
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
    return keepLastOfEachKey(lines, entryOf, isCommentLine);
}

std::vector<qsizetype> cleanUpForSave(PhraseLines& lines, CleanupMode mode)
{
    // A blank line has no fields and is no comment, so either clean-up drops it: one pass
    // does what removeEmptyLines and then the clean-up of the mode would.
    return mode == CleanupMode::KeepAllEntries ? removeRepeatedEntries(lines)
                                               : removeDuplicates(lines);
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
