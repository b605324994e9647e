#include "phrases/phrase_counter.h"

#include "base/large_buffer.h"
#include "phrases/key_index.h"
#include "phrases/phrase_line.h"

namespace tovalune {

PhraseCounts PhraseCounter::counts(const PhraseLines& lines)
{
    if (!m_valid || m_generation != lines.generation())
        build(lines);
    if (!m_valid)
        return countPhrases(lines);
    return {lines.size(), m_distinct};
}

void PhraseCounter::forget()
{
    m_valid = false;
    m_rowHashes = {};
    m_slots = {};
    m_distinct = 0;
}

void PhraseCounter::build(const PhraseLines& lines)
{
    forget();
    // Rows are kept in 32 bits, as the clean-ups' indexes keep them.
    if (lines.size() >= qsizetype(UINT32_MAX))
        return;
    m_rowHashes.resize(static_cast<std::size_t>(lines.size()));
    m_slots.resize(std::max<std::size_t>(16, static_cast<std::size_t>(lines.size()) * 3 / 2 + 1));
    for (qsizetype row = 0; row < lines.size(); ++row) {
        const std::string_view field = firstField(lines[row]);
        const std::uint64_t hash = detail::hashKey(field);
        if (hash == 0)
            return forget();
        Slot& slot = m_slots[slotOf(hash)];
        if (slot.hash == 0) {
            slot = {hash, 1, static_cast<std::uint32_t>(row)};
            ++m_distinct;
        } else if (firstField(lines[slot.firstRow]) == field) {
            ++slot.lines;
        } else {
            // Two first fields share a hash: only counting the table tells them apart.
            return forget();
        }
        m_rowHashes[static_cast<std::size_t>(row)] = hash;
    }
    m_valid = true;
    m_generation = lines.generation();
}

void PhraseCounter::rowChanged(const PhraseLines& lines, qsizetype row)
{
    if (!m_valid || row >= static_cast<qsizetype>(m_rowHashes.size()))
        return forget();
    remove(m_rowHashes[static_cast<std::size_t>(row)]);
    m_rowHashes[static_cast<std::size_t>(row)] = 0;
    const std::uint64_t hash = detail::hashKey(firstField(lines[row]));
    if (!add(lines, row, hash))
        return forget();
    m_rowHashes[static_cast<std::size_t>(row)] = hash;
    m_generation = lines.generation();
}

void PhraseCounter::rowsInserted(const PhraseLines& lines, qsizetype first, qsizetype count)
{
    if (!m_valid || first > static_cast<qsizetype>(m_rowHashes.size()) ||
        lines.size() >= qsizetype(UINT32_MAX))
        return forget();
    detail::reserveMore(m_rowHashes, static_cast<std::size_t>(count));
    m_rowHashes.insert(m_rowHashes.begin() + first, static_cast<std::size_t>(count), 0);
    for (qsizetype row = first; row < first + count; ++row) {
        const std::uint64_t hash = detail::hashKey(firstField(lines[row]));
        if (!add(lines, row, hash))
            return forget();
        m_rowHashes[static_cast<std::size_t>(row)] = hash;
    }
    m_generation = lines.generation();
}

void PhraseCounter::rowRemoved(const PhraseLines& lines, qsizetype row)
{
    if (!m_valid || row >= static_cast<qsizetype>(m_rowHashes.size()))
        return forget();
    remove(m_rowHashes[static_cast<std::size_t>(row)]);
    m_rowHashes.erase(m_rowHashes.begin() + row);
    m_generation = lines.generation();
}

bool PhraseCounter::add(const PhraseLines& lines, qsizetype row, std::uint64_t hash)
{
    if (hash == 0)
        return false;
    if ((m_distinct + 1) * 3 > static_cast<qsizetype>(m_slots.size()) * 2)
        grow();
    Slot& slot = m_slots[slotOf(hash)];
    if (slot.hash == 0) {
        slot = {hash, 1, 0};
        ++m_distinct;
        return true;
    }
    // The hash is counted already: another row with it tells whether it is the same text.
    const std::string_view field = firstField(lines[row]);
    for (std::size_t other = 0; other < m_rowHashes.size(); ++other) {
        if (m_rowHashes[other] == hash && static_cast<qsizetype>(other) != row) {
            if (firstField(lines[static_cast<qsizetype>(other)]) != field)
                return false;
            ++slot.lines;
            return true;
        }
    }
    return false;
}

void PhraseCounter::remove(std::uint64_t hash)
{
    std::size_t at = slotOf(hash);
    if (m_slots[at].hash == 0)
        return;
    if (--m_slots[at].lines > 0)
        return;
    --m_distinct;
    // Backward shift: the slots after it that would be found from before it move up.
    const std::size_t size = m_slots.size();
    for (std::size_t next = (at + 1) % size;; next = (next + 1) % size) {
        if (m_slots[next].hash == 0)
            break;
        const std::size_t home = static_cast<std::size_t>(m_slots[next].hash % size);
        // The slot stays where it is when its home lies in (at, next].
        const bool stays = at <= next ? (home > at && home <= next) : (home > at || home <= next);
        if (stays)
            continue;
        m_slots[at] = m_slots[next];
        at = next;
    }
    m_slots[at] = Slot{};
}

std::size_t PhraseCounter::slotOf(std::uint64_t hash) const
{
    const std::size_t size = m_slots.size();
    for (std::size_t at = static_cast<std::size_t>(hash % size);; at = (at + 1) % size) {
        if (m_slots[at].hash == hash || m_slots[at].hash == 0)
            return at;
    }
}

void PhraseCounter::grow()
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.size() * 2, Slot{});
    for (const Slot& slot : old) {
        if (slot.hash != 0)
            m_slots[slotOf(slot.hash)] = slot;
    }
}

} // namespace tovalune
