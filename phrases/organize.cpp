#include "phrases/organize.h"

#include "base/large_buffer.h"
#include "phrases/phrase_line.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace tovalune {

namespace {

// A kept line on its way to its place: the text's first eight bytes, big-endian and
// padded with zeros, so that the number orders as the text does as far as it reaches.
struct SortEntry {
    std::uint64_t prefix;
    // The line, so that laying the lines out in their new order waits on one miss per
    // line, not on its position in the list first.
    const char* line;
    std::uint32_t lineBytes;
    std::uint32_t position;
};

std::uint64_t prefixOf(std::string_view text)
{
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        prefix <<= 8;
        if (i < text.size())
            prefix |= static_cast<unsigned char>(text[i]);
    }
    return prefix;
}

// Orders the entries by prefix, those with the same prefix keeping their order: a byte
// of the prefix at a time from the lowest, each pass stable. Linear in the entries, where
// a comparison sort of a million entries mispredicted a branch at nearly every step.
void sortByPrefix(std::vector<SortEntry>& entries)
{
    std::array<std::array<std::size_t, 256>, 8> counts{};
    for (const SortEntry& entry : entries) {
        for (std::size_t digit = 0; digit < 8; ++digit)
            ++counts[digit][(entry.prefix >> (8 * digit)) & 0xFF];
    }
    std::vector<SortEntry> other;
    for (std::size_t digit = 0; digit < 8; ++digit) {
        std::array<std::size_t, 256>& next = counts[digit];
        // A byte that is the same in every prefix orders nothing.
        if (std::find(next.begin(), next.end(), entries.size()) != next.end())
            continue;
        std::size_t start = 0;
        for (std::size_t& count : next)
            start += std::exchange(count, start);
        if (other.empty()) {
            detail::reserveLarge(other, entries.size());
            other.resize(entries.size());
        }
        const unsigned shift = static_cast<unsigned>(8 * digit);
        for (const SortEntry& entry : entries)
            other[next[(entry.prefix >> shift) & 0xFF]++] = entry;
        entries.swap(other);
    }
}

} // namespace

std::vector<qsizetype> groupByText(PhraseLines& lines, CleanupMode mode)
{
    if (static_cast<std::uint64_t>(lines.size()) >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many lines");

    // Keeping everything keeps the comments too; they have no text to sort by, so they
    // go first, in the order they were written.
    const bool keepsComments = mode == CleanupMode::KeepAllEntries;
    std::vector<qsizetype> comments;
    std::vector<SortEntry> entries;
    detail::reserveLarge(entries, static_cast<std::size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.ends_with('\n'))
            continue;
        if (keptFields(line, mode) || (keepsComments && isCommentLine(line)))
            lines.replace(i, std::string(line) + '\n');
    }
    // The lines stay as they are from here on.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (const std::optional<PhraseFields> fields = keptFields(line, mode)) {
            if (line.size() >= std::numeric_limits<std::uint32_t>::max())
                throw std::length_error("line too long");
            entries.push_back({prefixOf(fields->text), line.data(),
                               static_cast<std::uint32_t>(line.size()),
                               static_cast<std::uint32_t>(i)});
        } else if (keepsComments && isCommentLine(line)) {
            comments.push_back(i);
        }
    }

    // Comparing UTF-8 bytes orders texts by code point; the lines of one text keep the
    // order they were met in, which is exactly the grouping. The prefixes settle all but
    // texts that share their first eight bytes, which are put in order below, among the
    // laid-out lines.
    sortByPrefix(entries);
    std::vector<qsizetype> positions = comments;
    detail::reserveLarge(positions, positions.size() + entries.size());
    const std::size_t firstEntry = positions.size();
    for (const SortEntry& entry : entries)
        positions.push_back(entry.position);

    // Lay the lines out in their new order. The save clean-up that ends Organize reads
    // every line, and in a large table lines read in memory order come many times faster
    // than lines read in sorted order from all over the old buffer.
    qsizetype keptBytes = 0;
    for (qsizetype position : comments)
        keptBytes += static_cast<qsizetype>(lines[position].size());
    for (const SortEntry& entry : entries)
        keptBytes += entry.lineBytes;
    QByteArray bytes;
    bytes.reserve(keptBytes);
    detail::preferLargePages(bytes.data(), static_cast<std::size_t>(bytes.capacity()));
    bytes.resize(keptBytes);
    char* const out = bytes.data();
    std::vector<PhraseLines::Span> spans;
    detail::reserveLarge(spans, positions.size());
    qsizetype laidOut = 0;
    const auto layOut = [&](const char* line, qsizetype size) {
        spans.push_back({laidOut, size});
        std::memcpy(out + laidOut, line, static_cast<std::size_t>(size));
        laidOut += size;
    };
    for (qsizetype position : comments)
        layOut(lines[position].data(), static_cast<qsizetype>(lines[position].size()));
    constexpr std::size_t kAhead = 16;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (k + kAhead < entries.size())
            detail::prefetchForRead(entries[k + kAhead].line);
        layOut(entries[k].line, entries[k].lineBytes);
    }

    // Runs of entries with the same prefix: their texts, now side by side in memory, put
    // them in order. Equal texts keep the order they were met in.
    const auto textAt = [&](std::size_t k) {
        const std::string_view line(bytes.constData() + spans[k].offset,
                                    static_cast<std::size_t>(spans[k].size));
        return keptFields(line, mode)->text;
    };
    struct Member {
        std::string_view text;
        PhraseLines::Span span;
        qsizetype position;
    };
    std::vector<Member> run;
    for (std::size_t begin = 0; begin < entries.size();) {
        std::size_t end = begin + 1;
        while (end < entries.size() && entries[end].prefix == entries[begin].prefix)
            ++end;
        if (end - begin > 1) {
            run.clear();
            for (std::size_t k = firstEntry + begin; k < firstEntry + end; ++k)
                run.push_back({textAt(k), spans[k], positions[k]});
            const auto byText = [](const Member& a, const Member& b) { return a.text < b.text; };
            if (!std::is_sorted(run.begin(), run.end(), byText)) {
                std::stable_sort(run.begin(), run.end(), byText);
                for (std::size_t k = 0; k < run.size(); ++k) {
                    spans[firstEntry + begin + k] = run[k].span;
                    positions[firstEntry + begin + k] = run[k].position;
                }
            }
        }
        begin = end;
    }
    entries = {};

    lines = PhraseLines(std::move(bytes), std::move(spans));
    return positions;
}

} // namespace tovalune
