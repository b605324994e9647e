#pragma once

// One entry of the phrase table, held as one UTF-8 line: "{text}\t{code}\t{weight}\n".

#include <QLatin1String>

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

// How the save clean-up treats lines the Rime engine reads as entries. OnePerCode keeps
// one well-formed line per code; KeepAllEntries keeps every entry, also "text\tcode"
// lines without a weight and several texts on one code, as Rime offers them all.
enum class CleanupMode { OnePerCode, KeepAllEntries };

// The fields of a line that the clean-up in `mode` keeps: a well-formed line, and with
// KeepAllEntries also a line that, trimmed and split at TAB, gives two fields and is not
// a comment (does not start with "#"); its weight is then empty.
std::optional<PhraseFields> keptFields(std::string_view line, CleanupMode mode);

// A comment: the trimmed line starts with "#" and is no well-formed entry. Rime skips
// it; the keep-everything save keeps it where it stands.
bool isCommentLine(std::string_view line);

// A line as the Rime engine reads it: not a comment, and trimmed and split at TAB it
// gives at least two fields with a non-empty text and code. `fieldCount` is 2, 3, or 4
// for four or more.
struct RimeEntry {
    std::string_view text;
    std::string_view code;
    int fieldCount;
};
std::optional<RimeEntry> rimeEntry(std::string_view line);

// The line trimmed and cut at its first TAB (the whole trimmed line without a TAB).
std::string_view firstField(std::string_view line);

// The weight an entry gets when none is typed: a blank weight box at a confirm, the
// weight auto-fill, the coding rules, a merge and the preview of a confirm.
inline constexpr QLatin1String kDefaultWeight("3");

// "{text}\t{code}\t{weight}\n"
std::string makePhraseLine(std::string_view text, std::string_view code, std::string_view weight);

} // namespace tovalune
