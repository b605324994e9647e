#pragma once

// One entry of the phrase table, held as one UTF-8 line: "{text}\t{code}\t{weight}\n".

#include <optional>
#include <string>
#include <string_view>

namespace tovalune {

struct PhraseFields {
    std::string_view text;
    std::string_view code;
    std::string_view weight;
};

// The fields of a well-formed line: the line trimmed, then split at TAB, gives exactly
// three fields. The stored line itself is never trimmed.
std::optional<PhraseFields> wellFormedFields(std::string_view line);

inline bool isWellFormed(std::string_view line)
{
    return wellFormedFields(line).has_value();
}

// The line trimmed and cut at its first TAB (the whole trimmed line without a TAB).
std::string_view firstField(std::string_view line);

// "{text}\t{code}\t{weight}\n"
std::string makePhraseLine(std::string_view text, std::string_view code, std::string_view weight);

} // namespace tovalune
