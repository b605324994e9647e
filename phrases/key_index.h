#pragma once

// The one-pass clean-ups of the phrase table (exact duplicates on reading, one line per
// code on saving, the distinct count) each look every line's key up in a hash table.
// With a million lines nearly every look-up misses the processor's caches, and a
// node-based hash touches several cache lines per look-up. KeyIndex keeps one 8-byte
// slot per key (a tag from the hash and an id chosen by the caller) in a flat array,
// and visitKeys fetches the slot of a key a few lines ahead while the current one is
// looked up, so the misses overlap.

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#if defined(_MSC_VER) && !defined(__clang__)
#include <xmmintrin.h>
#endif

namespace tovalune::detail {

inline std::uint64_t hashKey(std::string_view key)
{
    // Eight bytes at a time, then a final mix so that the low bits (the slot) and the
    // high bits (the tag) both depend on every byte.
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
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

class KeyIndex {
public:
    // Room for `expectedKeys` keys at a load of at most two thirds: with a million lines
    // the array is the largest thing a clean-up allocates.
    explicit KeyIndex(std::size_t expectedKeys)
        : m_slots(std::max<std::size_t>(16, expectedKeys + expectedKeys / 2 + 1), 0)
    {
    }

    std::size_t size() const { return m_size; }

    void prefetch(std::uint64_t hash) const
    {
        const std::uint64_t* slot = &m_slots[home(hash)];
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(slot);
#elif defined(_MSC_VER)
        _mm_prefetch(reinterpret_cast<const char*>(slot), _MM_HINT_T0);
#else
        (void)slot;
#endif
    }

    // The id stored for a key equal to this one (`sameKey(id)` tells), or, when there is
    // none, stores `id` for it and returns nothing. Ids are below 2^32 - 1, and no more
    // keys are stored than the constructor was told.
    template <typename SameKey>
    std::optional<std::uint32_t> findOrInsert(std::uint64_t hash, std::uint32_t id, SameKey sameKey)
    {
        const std::uint64_t tag = hash & kTagBits;
        for (std::size_t at = home(hash);; at = at + 1 == m_slots.size() ? 0 : at + 1) {
            const std::uint64_t slot = m_slots[at];
            if (slot == 0) {
                Q_ASSERT(m_size < m_slots.size() - 1);
                m_slots[at] = tag | (std::uint64_t(id) + 1);
                ++m_size;
                return std::nullopt;
            }
            if ((slot & kTagBits) == tag) {
                const auto stored = static_cast<std::uint32_t>((slot & ~kTagBits) - 1);
                if (sameKey(stored))
                    return stored;
            }
        }
    }

private:
    static constexpr std::uint64_t kTagBits = 0xFFFFFFFF00000000ull;

    // The low half of the hash scaled to the array; the high half is the tag.
    std::size_t home(std::uint64_t hash) const
    {
        return static_cast<std::size_t>(((hash & 0xFFFFFFFFull) * m_slots.size()) >> 32);
    }

    std::vector<std::uint64_t> m_slots;
    std::size_t m_size = 0;
};

// Calls `visit(i, key, hash)` in order for every i in [0, count) for which `keyAt(i)`
// gives a key (a std::optional<std::string_view>), while the slots of the keys a few
// lines further are already being fetched. `visit` may change the lines before i + 1,
// not after.
template <typename KeyAt, typename Visit>
void visitKeys(const KeyIndex& index, qsizetype count, KeyAt keyAt, Visit visit)
{
    constexpr qsizetype kAhead = 8;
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
