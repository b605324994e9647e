#pragma once

// The one-pass rules of the phrase table (exact duplicates on reading, the distinct
// count, the check's codes) each look every line's key up in a hash table.
// With a million lines nearly every look-up misses the processor's caches, and a
// node-based hash touches several cache lines per look-up. KeyIndex keeps one 8-byte
// slot per key (a tag from the hash and an id chosen by the caller) in a flat array;
// ShortKeyIndex keeps the whole hash, which settles short keys such as codes without
// reading the lines. visitKeys fetches the slot of a key a few lines ahead while the
// current one is looked up, so the misses overlap.
// Kept for the measured gain at 1,000,000 lines over QHash/QSet (bench/README.md):
// reading 690 -> 370 ms, save clean-up 500 -> 165 ms, counts 300 -> 61 ms. The save
// clean-up has since moved to tables per part of its keys (table_cleanup.cpp), which
// stay in the cache.

#include "base/large_buffer.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace tovalune::detail {

// Keys of up to this many bytes (every Wubi code) have a hash that no other key shares.
inline constexpr std::size_t kShortKeyBytes = 7;

// A final mix so that the low bits (a slot) and the high bits (a tag or a part) both
// depend on every bit. It is one-to-one, so a short key, packed whole with its length into
// the value mixed, gets a hash of its own.
inline std::uint64_t mixBits(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

inline std::uint64_t hashKey(std::string_view key)
{
    if (key.size() <= kShortKeyBytes) {
        std::uint64_t packed = std::uint64_t(key.size()) << 56;
        for (std::size_t i = 0; i < key.size(); ++i)
            packed |= std::uint64_t(static_cast<unsigned char>(key[i])) << (8 * i);
        return mixBits(packed);
    }
    // Eight bytes at a time.
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = 0x243F6A8885A308D3ull ^ (key.size() * kMultiplier);
    const char* p = key.data();
    std::size_t left = key.size();
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        h = (h ^ chunk) * kMultiplier;
        h ^= h >> 29;
    }
    if (left > 0) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, p, left);
        h = (h ^ chunk) * kMultiplier;
        h ^= h >> 29;
    }
    return mixBits(h);
}

// A flat hash table's slots with linear probing, in one array sized for the keys it will
// hold. A slot of all zeros is empty.
template <typename Slot> class SlotTable {
public:
    // Room for `expectedKeys` keys at a load of at most two thirds.
    explicit SlotTable(std::size_t expectedKeys)
        : m_slots(std::max<std::size_t>(16, expectedKeys + expectedKeys / 2 + 1))
    {
    }

    std::size_t size() const { return m_size; }

    void prefetch(std::uint64_t hash) const { prefetchForRead(&m_slots[home(hash)]); }

protected:
    // Walks the slots from the hash's home. The first empty slot gets `filled` and ends
    // the walk with nothing; a slot for which `match` gives an id ends it with that id.
    template <typename Match>
    std::optional<std::uint32_t> probe(std::uint64_t hash, const Slot& filled, Match match)
    {
        for (std::size_t at = home(hash);; at = at + 1 == m_slots.size() ? 0 : at + 1) {
            Slot& slot = m_slots[at];
            if (slot == Slot{}) {
                Q_ASSERT(m_size < m_slots.size() - 1);
                slot = filled;
                ++m_size;
                return std::nullopt;
            }
            if (const std::optional<std::uint32_t> id = match(slot))
                return id;
        }
    }

    // Walks the slots from the hash's home as probe does, changing none: nothing at the
    // first empty slot.
    template <typename Match>
    std::optional<std::uint32_t> lookUp(std::uint64_t hash, Match match) const
    {
        for (std::size_t at = home(hash);; at = at + 1 == m_slots.size() ? 0 : at + 1) {
            const Slot& slot = m_slots[at];
            if (slot == Slot{})
                return std::nullopt;
            if (const std::optional<std::uint32_t> id = match(slot))
                return id;
        }
    }

private:
    // The low half of the hash scaled to the number of slots.
    std::size_t home(std::uint64_t hash) const
    {
        return static_cast<std::size_t>(((hash & 0xFFFFFFFFull) * m_slots.size()) >> 32);
    }

    ZeroedArray<Slot> m_slots;
    std::size_t m_size = 0;
};

// One 8-byte slot per key: the high half of the hash as a tag, and the id plus one. With
// a million lines the array is the largest thing the reading rule allocates, which is why
// a slot keeps only half the hash.
class KeyIndex : public SlotTable<std::uint64_t> {
public:
    using SlotTable::SlotTable;

    // The id stored for a key equal to this one (`sameKey(id)` tells), or, when there is
    // none, stores `id` for it and returns nothing. Ids are below 2^32 - 1, and no more
    // keys are stored than the constructor was told.
    template <typename SameKey>
    std::optional<std::uint32_t> findOrInsert(std::string_view, std::uint64_t hash,
                                              std::uint32_t id, SameKey sameKey)
    {
        return probe(hash, (hash & kTagBits) | (std::uint64_t(id) + 1), matcher(hash, sameKey));
    }

    // The id stored for a key equal to this one, storing nothing.
    template <typename SameKey>
    std::optional<std::uint32_t> find(std::uint64_t hash, SameKey sameKey) const
    {
        return lookUp(hash, matcher(hash, sameKey));
    }

private:
    static constexpr std::uint64_t kTagBits = 0xFFFFFFFF00000000ull;

    template <typename SameKey> static auto matcher(std::uint64_t hash, SameKey& sameKey)
    {
        return
            [tag = hash & kTagBits, &sameKey](std::uint64_t slot) -> std::optional<std::uint32_t> {
                if ((slot & kTagBits) != tag)
                    return std::nullopt;
                const auto stored = static_cast<std::uint32_t>((slot & ~kTagBits) - 1);
                if (!sameKey(stored))
                    return std::nullopt;
                return stored;
            };
    }
};

struct ShortKeySlot {
    std::uint64_t hash;
    std::uint32_t idPlusOne;
    std::uint32_t isShort;
    bool operator==(const ShortKeySlot&) const = default;
};

// KeyIndex with the whole hash in a 16-byte slot. Two short keys are equal exactly when
// their hashes are, so a short key is found without reading any line: the check keys
// every line by its code, and in a large table a tenth of the codes repeat, each repeat
// otherwise a chain of cache misses through the lines.
class ShortKeyIndex : public SlotTable<ShortKeySlot> {
public:
    using SlotTable::SlotTable;

    // As KeyIndex::findOrInsert; `sameKey` is asked only about keys longer than
    // kShortKeyBytes.
    template <typename SameKey>
    std::optional<std::uint32_t> findOrInsert(std::string_view key, std::uint64_t hash,
                                              std::uint32_t id, SameKey sameKey)
    {
        const std::uint32_t isShort = key.size() <= kShortKeyBytes ? 1 : 0;
        return probe(hash, {hash, id + 1, isShort},
                     [&](const ShortKeySlot& slot) -> std::optional<std::uint32_t> {
                         if (slot.hash != hash || slot.isShort != isShort ||
                             (isShort == 0 && !sameKey(slot.idPlusOne - 1)))
                             return std::nullopt;
                         return slot.idPlusOne - 1;
                     });
    }
};

// Calls `visit(i, key, hash)` in order for every i in [0, count) for which `keyAt(i)`
// gives a key (a std::optional<std::string_view>), while the slots of the keys a few
// lines further are already being fetched. `visit` may change the lines before i + 1,
// not after.
template <typename Index, typename KeyAt, typename Visit>
void visitKeys(const Index& index, qsizetype count, KeyAt keyAt, Visit visit)
{
    constexpr qsizetype kAhead = 8;
    // The slots of a table under some 100,000 lines stay in the processor's caches;
    // fetching ahead only pays off above that.
    const bool fetchAhead = count >= 100'000;
    struct Pending {
        std::optional<std::string_view> key;
        std::uint64_t hash = 0;
    };
    std::array<Pending, kAhead> ahead{};
    const auto load = [&](qsizetype i) {
        Pending& pending = ahead[static_cast<std::size_t>(i % kAhead)];
        pending.key = keyAt(i);
        if (pending.key) {
            pending.hash = hashKey(*pending.key);
            if (fetchAhead)
                index.prefetch(pending.hash);
        }
    };
    for (qsizetype i = 0; i < count && i < kAhead; ++i)
        load(i);
    for (qsizetype i = 0; i < count; ++i) {
        const Pending current = ahead[static_cast<std::size_t>(i % kAhead)];
        if (i + kAhead < count)
            load(i + kAhead);
        if (current.key)
            visit(i, *current.key, current.hash);
    }
}

} // namespace tovalune::detail
