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

std::optional<PhraseFields> keptFields(std::string_view line, CleanupMode mode)
{
    if (auto fields = wellFormedFields(line))
        return fields;
    if (mode == CleanupMode::OnePerCode)
        return std::nullopt;
    const std::string_view trimmedLine = text::trimmed(line);
    const std::size_t tab = trimmedLine.find('\t');
    if (tab == std::string_view::npos || trimmedLine.starts_with('#') ||
        trimmedLine.find('\t', tab + 1) != std::string_view::npos)
        return std::nullopt;
    // Trimming leaves neither field empty.
    return PhraseFields{trimmedLine.substr(0, tab), trimmedLine.substr(tab + 1), {}};
}

bool isCommentLine(std::string_view line)
{
    return text::trimmed(line).starts_with('#') && !isWellFormed(line);
}

std::optional<RimeEntry> rimeEntry(std::string_view line)
{
    const std::string_view trimmedLine = text::trimmed(line);
    if (trimmedLine.starts_with('#'))
        return std::nullopt;
    const std::size_t firstTab = trimmedLine.find('\t');
    if (firstTab == std::string_view::npos || firstTab == 0)
        return std::nullopt;
    const std::size_t secondTab = trimmedLine.find('\t', firstTab + 1);
    const std::string_view code = trimmedLine.substr(
        firstTab + 1,
        secondTab == std::string_view::npos ? std::string_view::npos : secondTab - firstTab - 1);
    if (code.empty())
        return std::nullopt;
    int fieldCount = 2;
    if (secondTab != std::string_view::npos)
        fieldCount = trimmedLine.find('\t', secondTab + 1) == std::string_view::npos ? 3 : 4;
    return RimeEntry{trimmedLine.substr(0, firstTab), code, fieldCount};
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
