#pragma once

// What Rime will offer for a code once the entry in the editor is confirmed and saved:
// the candidates of its custom-phrase translator for exactly that code, in its order,
// and what in the code or the weight will not work as the user may expect.
//
// Rime reads the phrase file into a table keyed by code and text (the last line of a
// pair wins), reads the weight as an integer (anything else counts as 0, ranked just
// below a written 0; a negative weight marks an entry as deleted, so it is never
// offered) and sorts the candidates of one code by weight, highest first. Candidates of equal
// weight keep the order of its table, which is the order of their texts (code point order): the
// file's own order is lost when Rime reads it. For more than 16 candidates of one code Rime's sort
// does not keep even that order; such codes are not what a phrase table holds.

#include "phrases/phrase_line.h"
#include "phrases/phrase_lines.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <string_view>
#include <vector>

namespace tovalune {

// The reverse-lookup key of the Wubi-86 schema, taken for as long as no schema read from
// Rime names its own.
inline constexpr QStringView kWubiReverseLookupKey = u"z";

struct PreviewCandidate {
    QString text;
    // The weight Rime reads.
    int weight = 0;
    // The entry in the editor.
    bool edited = false;

    friend bool operator==(const PreviewCandidate&, const PreviewCandidate&) = default;
};

enum class CodeWarning {
    NotLowercaseLetters,
    StartsWithReverseLookupKey,
    LongerThanMaxCodeLength,
    WeightNotInteger,
    WeightNegative,
};

struct CodePreview {
    // Rime's candidates for the code, in its order.
    QList<PreviewCandidate> candidates;
    // Texts of lines with this code that the save keeps no longer (it keeps one line per
    // code, the later one); the entry in the editor, should it be one of them, in 【】.
    QStringList replaced;
    QList<CodeWarning> warnings;
    // The schema's reverse-lookup key when the code starts with it: Rime reads such a code
    // as a look-up and offers none of the candidates. Empty otherwise.
    QString lookupKey;
};

struct PreviewInput {
    // The code box, trimmed. Nothing is previewed for an empty code.
    QString code;
    // The text the confirm would store (formatted); empty when the text box is empty.
    QString text;
    // The weight box, trimmed; empty stands for the default weight.
    QString weight;
    // The position of the entry being edited, when an edit is pending.
    std::optional<qsizetype> editedPosition;
    // The schema's longest code, where it is known.
    std::optional<int> maxCodeLength;
    // The clean-up the save will use: it decides which lines of the code stay.
    CleanupMode mode = CleanupMode::OnePerCode;
    // The schema's reverse-lookup key; empty when the schema has none.
    QString reverseLookupKey = kWubiReverseLookupKey.toString();
};

// The positions, in table order, of the lines whose code field is `code` among those the
// clean-up in `mode` keeps (keptFields).
std::vector<qsizetype> linesWithCode(const PhraseLines& lines, std::string_view code,
                                     CleanupMode mode = CleanupMode::OnePerCode);

// linesWithCode for one code after another, on every keystroke: the code of every line
// is kept in one small array of hashes, built in one pass over the table whenever the table has
// changed, so that a look-up reads that array in order instead of the lines spread over
// the table's memory.
class CodeLookup {
public:
    // Builds the array now if the table has changed since (after a save, say), so that
    // the next keystroke does not.
    void prepare(const PhraseLines& lines);
    std::vector<qsizetype> linesWithCode(const PhraseLines& lines, std::string_view code,
                                         CleanupMode mode = CleanupMode::OnePerCode);

    // The array follows a change of one line, or of lines inserted together, told right
    // after it (`lines` as they are then); without them the next look-up builds it again.
    void rowChanged(const PhraseLines& lines, qsizetype row);
    void rowsInserted(const PhraseLines& lines, qsizetype first, qsizetype count);
    void rowRemoved(const PhraseLines& lines, qsizetype row);
    // The lines changed otherwise: the next look-up builds the array again.
    void forget() { m_valid = false; }

private:
    quint64 m_generation = 0;
    bool m_valid = false;
    // Each row's code as 32 bits of its hash, 0 for a row without a code field (as its
    // first two TABs cut it, what follows the only TAB of a two-field line, or as the
    // line's fields give it for a line that starts with whitespace): 4 bytes a line, read
    // in order; the few rows whose hash matches are settled by their lines.
    std::vector<quint32> m_codes;
};

// The weight Rime reads from a weight field: an integer in the range of int, optionally
// signed, and nothing else; `std::nullopt` when it reads 0 because the field is no such
// integer.
std::optional<int> rimeWeight(QStringView weight);

// The candidates Rime offers from the lines of one code (in file order), in its order;
// the line at `editedIndex` is marked as the entry in the editor.
QList<PreviewCandidate> rimeCandidates(const PhraseLines& sameCodeLines, qsizetype editedIndex);

// `sameCode` are the positions of the lines that hold `input.code` (linesWithCode, or
// an index kept up to date).
CodePreview previewCode(const PhraseLines& lines, const std::vector<qsizetype>& sameCode,
                        const PreviewInput& input);

// One line for the window: "Rime：1）甲 · 2）【乙】 · 3）13912345678" (each number apart from
// its text, so that a text of digits does not read as a decimal), "码表：…", the replaced
// texts and the warnings, in this order, the parts that have something to say.
// Where Rime would never offer the candidates, the line says why in their place: the
// selected schema does not load the file (`fileLoaded` false), or the code starts with
// its reverse-lookup key.
QString previewLine(const CodePreview& preview, const QStringList& tableWords,
                    std::optional<int> maxCodeLength, bool fileLoaded = true);

QString warningText(CodeWarning warning, std::optional<int> maxCodeLength,
                    QStringView reverseLookupKey = kWubiReverseLookupKey);

} // namespace tovalune
