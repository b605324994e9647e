#include "phrases/phrase_search.h"

#include "base/unicode_text.h"
#include "phrases/phrase_line.h"

namespace tovalune {

bool lineMatches(std::string_view line, std::string_view needle)
{
    // Most lines do not hold the needle at all: one search settles them, and only the
    // few that do are split into fields.
    if (line.find(needle) == std::string_view::npos)
        return false;
    if (const std::optional<PhraseFields> fields = wellFormedFields(line))
        return fields->text.find(needle) != std::string_view::npos ||
               fields->code.find(needle) != std::string_view::npos;
    return text::trimmed(line).find(needle) != std::string_view::npos;
}

std::vector<qsizetype> findLines(const PhraseLines& lines, std::string_view needle)
{
    std::vector<qsizetype> found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lineMatches(lines[i], needle))
            found.push_back(i);
    }
    return found;
}

std::vector<qsizetype> findLines(const PhraseLines& lines, std::string_view needle,
                                 const std::vector<qsizetype>& among)
{
    std::vector<qsizetype> found;
    for (const qsizetype i : among) {
        if (i < lines.size() && lineMatches(lines[i], needle))
            found.push_back(i);
    }
    return found;
}

} // namespace tovalune
