#include "phrases/organize.h"

#include "phrases/phrase_line.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tovalune {

std::vector<qsizetype> groupByText(PhraseLines& lines)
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

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (!line.ends_with('\n') && isWellFormed(line))
            lines.replace(i, std::string(line) + '\n');
    }

    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto fields = wellFormedFields(lines[i]))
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

    std::vector<qsizetype> positions;
    positions.reserve(entries.size());
    for (const Entry& entry : entries)
        positions.push_back(entry.position);
    lines.keepOnly(positions);
    return positions;
}

} // namespace tovalune
