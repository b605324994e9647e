#include "phrases/organize.h"

#include "base/large_buffer.h"
#include "phrases/phrase_line.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tovalune {

std::vector<qsizetype> groupByText(PhraseLines& lines, CleanupMode mode)
{
    struct Entry {
        // The text's first eight bytes, big-endian and padded with zeros, so that most
        // comparisons decide without reaching into the lines, which lie all over memory.
        std::uint64_t prefix;
        std::string_view text;
        qsizetype position;
    };
    const auto prefixOf = [](std::string_view text) {
        std::uint64_t prefix = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            prefix <<= 8;
            if (i < text.size())
                prefix |= static_cast<unsigned char>(text[i]);
        }
        return prefix;
    };

    // Keeping everything keeps the comments too; they have no text to sort by, so they
    // go first, in the order they were written.
    const bool keepsComments = mode == CleanupMode::KeepAllEntries;
    std::vector<qsizetype> comments;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const bool comment = keepsComments && isCommentLine(line);
        if (comment)
            comments.push_back(i);
        if (!line.ends_with('\n') && (comment || keptFields(line, mode)))
            lines.replace(i, std::string(line) + '\n');
    }

    std::vector<Entry> entries;
    detail::reserveLarge(entries, static_cast<std::size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto fields = keptFields(lines[i], mode))
            entries.push_back({prefixOf(fields->text), fields->text, i});
    }
    // Comparing UTF-8 bytes orders texts by code point; the lines of one text keep the
    // order they were met in, which is exactly the grouping.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        if (const int order = a.text.compare(b.text); order != 0)
            return order < 0;
        return a.position < b.position;
    });

    std::vector<qsizetype> positions = std::move(comments);
    detail::reserveLarge(positions, positions.size() + entries.size());
    for (const Entry& entry : entries)
        positions.push_back(entry.position);
    entries = {};

    // Lay the lines out in their new order. The save clean-up that ends Organize reads
    // every line twice, and in a large table lines read in memory order come many times
    // faster than lines read in sorted order from all over the old buffer.
    qsizetype keptBytes = 0;
    for (qsizetype position : positions)
        keptBytes += static_cast<qsizetype>(lines[position].size());
    QByteArray bytes;
    bytes.reserve(keptBytes);
    detail::preferLargePages(bytes.data(), static_cast<std::size_t>(bytes.capacity()));
    std::vector<PhraseLines::Span> spans;
    detail::reserveLarge(spans, positions.size());
    constexpr std::size_t kAhead = 8;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        if (k + kAhead < positions.size())
            detail::prefetchForRead(lines[positions[k + kAhead]].data());
        const std::string_view line = lines[positions[k]];
        spans.push_back({bytes.size(), static_cast<qsizetype>(line.size())});
        bytes.append(line.data(), static_cast<qsizetype>(line.size()));
    }
    lines = PhraseLines(std::move(bytes), std::move(spans));
    return positions;
}

} // namespace tovalune
