#include "phrases/phrase_line.h"

#include "base/unicode_text.h"

namespace tovalune {

std::optional<PhraseFields> wellFormedFields(std::string_view line)
{
    const std::string_view trimmedLine = text::trimmed(line);
    const std::size_t firstTab = trimmedLine.find('\t');
    if (firstTab == std::string_view::npos)
        return std::nullopt;
    const std::size_t secondTab = trimmedLine.find('\t', firstTab + 1);
    if (secondTab == std::string_view::npos ||
        trimmedLine.find('\t', secondTab + 1) != std::string_view::npos)
        return std::nullopt;
    return PhraseFields{trimmedLine.substr(0, firstTab),
                        trimmedLine.substr(firstTab + 1, secondTab - firstTab - 1),
                        trimmedLine.substr(secondTab + 1)};
}

std::string_view firstField(std::string_view line)
{
    const std::string_view trimmedLine = text::trimmed(line);
    return trimmedLine.substr(0, trimmedLine.find('\t'));
}

std::string makePhraseLine(std::string_view text, std::string_view code, std::string_view weight)
{
    std::string line;
    line.reserve(text.size() + code.size() + weight.size() + 3);
    line.append(text).append(1, '\t').append(code).append(1, '\t').append(weight).append(1, '\n');
    return line;
}

} // namespace tovalune
