#include "phrases/phrase_line.h"

#include "base/unicode_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tovalune {

namespace {

// text::trimmed, with the common line settled without decoding: it starts with a
// character that no whitespace code point can begin with (ASCII, or a lead byte from
// U+4000 up), and ends, before its ASCII whitespace, in an ASCII byte.
std::string_view trimmedLine(std::string_view line)
{
    if (!line.empty()) {
        const auto first = static_cast<unsigned char>(line.front());
        const bool plainStart =
            first < 0x80 ? !text::isWhitespace(first) : first >= 0xE4 && first <= 0xEF;
        if (plainStart) {
            std::size_t end = line.size();
            while (static_cast<unsigned char>(line[end - 1]) < 0x80 &&
                   text::isWhitespace(static_cast<unsigned char>(line[end - 1])))
                --end;
            if (static_cast<unsigned char>(line[end - 1]) < 0x80)
                return line.substr(0, end);
        }
    }
    return text::trimmed(line);
}

// The positions of the first three TABs of `s` (npos for each one missing), eight bytes
// at a time: a phrase line is a few dozen bytes, where three calls of memchr cost more.
std::array<std::size_t, 3> firstTabs(std::string_view s)
{
    std::array<std::size_t, 3> tabs{std::string_view::npos, std::string_view::npos,
                                    std::string_view::npos};
    std::size_t found = 0;
    // The first byte in memory is the lowest of a word.
    static_assert(std::endian::native == std::endian::little);
    constexpr std::uint64_t kTabs = 0x0909090909090909ull;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    for (std::size_t at = 0; at < s.size() && found < tabs.size(); at += 8) {
        std::uint64_t word = 0;
        if (s.size() - at >= 8) {
            std::memcpy(&word, s.data() + at, 8);
        } else {
            for (std::size_t k = 0; k < s.size() - at; ++k)
                word |= std::uint64_t(static_cast<unsigned char>(s[at + k])) << (8 * k);
        }
        // The high bit of each byte that is a TAB; the zeros of a short last word are not.
        const std::uint64_t x = word ^ kTabs;
        std::uint64_t hits = ~(((x & kLow7) + kLow7) | x | kLow7);
        if (s.size() - at < 8)
            hits &= (std::uint64_t(1) << (8 * (s.size() - at))) - 1;
        while (hits != 0 && found < tabs.size()) {
            tabs[found++] = at + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
            hits &= hits - 1;
        }
    }
    return tabs;
}

} // namespace

std::optional<PhraseFields> wellFormedFields(std::string_view line)
{
    const std::string_view trimmed = trimmedLine(line);
    const auto [firstTab, secondTab, thirdTab] = firstTabs(trimmed);
    if (secondTab == std::string_view::npos || thirdTab != std::string_view::npos)
        return std::nullopt;
    return PhraseFields{trimmed.substr(0, firstTab),
                        trimmed.substr(firstTab + 1, secondTab - firstTab - 1),
                        trimmed.substr(secondTab + 1)};
}

std::optional<PhraseFields> keptFields(std::string_view line, CleanupMode mode)
{
    if (auto fields = wellFormedFields(line))
        return fields;
    if (mode == CleanupMode::OnePerCode)
        return std::nullopt;
    const std::string_view trimmed = trimmedLine(line);
    const std::size_t tab = trimmed.find('\t');
    if (tab == std::string_view::npos || trimmed.starts_with('#') ||
        trimmed.find('\t', tab + 1) != std::string_view::npos)
        return std::nullopt;
    // Trimming leaves neither field empty.
    return PhraseFields{trimmed.substr(0, tab), trimmed.substr(tab + 1), {}};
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
