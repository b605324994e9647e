#include "phrases/organize.h"

#include "phrases/phrase_line.h"

#include <algorithm>
#include <string>

namespace tovalune {

std::vector<qsizetype> groupByText(PhraseLines& lines)
{
    struct Entry {
        std::string_view text;
        qsizetype position;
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
            entries.push_back({fields->text, i});
    }
    // Comparing UTF-8 bytes orders texts by code point; the stable sort keeps the lines
    // of one text in the order they were met, which is exactly the grouping.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.text < b.text; });

    std::vector<qsizetype> positions;
    positions.reserve(entries.size());
    for (const Entry& entry : entries)
        positions.push_back(entry.position);
    lines.keepOnly(positions);
    return positions;
}

} // namespace tovalune
