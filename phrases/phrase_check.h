#pragma once

// What in a phrase table the Rime engine will not read, or will read otherwise than the
// line seems to say, line by line, with a fix where one cannot change what was meant.
//
// Rime reads a line as text<TAB>code[<TAB>weight] and ignores lines it cannot split so:
// a line whose fields are separated by spaces is not read at all. It matches the code
// against the keys typed, which are lower-case letters, so a code with a capital, a
// full-width letter or an invisible character is never typed. It reads the weight as an
// integer (anything else as 0) and treats a negative weight as a deleted entry. The save
// clean-up drops what is not well-formed and, unless every entry is kept, all but one
// line of a code.

#include "phrases/phrase_line.h"
#include "phrases/phrase_lines.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovalune {

// The gravest first: what Rime does not read, then what it reads but never offers, then
// what the save changes, then what changes nothing.
enum class ProblemKind {
    SpacesForTab,
    TextOnly,
    CodeOnly,
    EmptyCode,
    CommentLine,
    InvisibleCharacters,
    FullWidthCharacters,
    CapitalsInCode,
    CodeNotLetters,
    WeightNotInteger,
    WeightNegative,
    CodeTooLong,
    StartsWithReverseLookupKey,
    NoWeight,
    ExtraFields,
    MergedOnCode,
    RepeatedEntry,
    SameAsWubiFirst,
};

// A set of kinds, kept as bits: a table whose every line is wrong has a million of them.
class ProblemKinds {
public:
    void append(ProblemKind kind) { m_bits |= bit(kind); }
    void append(ProblemKinds other) { m_bits |= other.m_bits; }
    bool contains(ProblemKind kind) const { return (m_bits & bit(kind)) != 0; }
    bool isEmpty() const { return m_bits == 0; }
    void clear() { m_bits = 0; }
    // In the enum's order: the gravest first.
    QList<ProblemKind> list() const;

private:
    static quint32 bit(ProblemKind kind) { return quint32(1) << static_cast<int>(kind); }
    quint32 m_bits = 0;
};

struct PhraseProblem {
    // The position of the line among the lines checked.
    qsizetype row = 0;
    // Everything wrong with the line, the gravest first.
    ProblemKinds kinds;
    // The line with every safe fix applied, its line end kept; none when nothing safe
    // can be done.
    std::optional<std::string> fix;
    // RepeatedEntry: the first line of the same text and code; MergedOnCode: the line
    // the save keeps for the code.
    qsizetype otherRow = -1;
    // RepeatedEntry: the lines of that text and code; MergedOnCode: the texts on the code.
    qsizetype count = 0;
    // MergedOnCode: the code; CodeTooLong and StartsWithReverseLookupKey name the limit
    // from the options.
    QString code;

    bool has(ProblemKind kind) const { return kinds.contains(kind); }
    ProblemKind gravest() const { return kinds.list().constFirst(); }
};

// The problems of a table, in line order. A table may be wrong throughout, so a problem is
// kept as its row and kinds; the rest (a fix, another line, a code) is kept apart for the
// few problems that have it, and a PhraseProblem is put together when asked for.
class PhraseProblems {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = PhraseProblem;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = PhraseProblem;

        const_iterator() = default;
        const_iterator(const PhraseProblems* problems, std::size_t at)
            : m_problems(problems)
            , m_at(at)
        {
        }
        PhraseProblem operator*() const { return (*m_problems)[m_at]; }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        const PhraseProblems* m_problems = nullptr;
        std::size_t m_at = 0;
    };

    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    PhraseProblem operator[](std::size_t i) const;
    PhraseProblem front() const { return (*this)[0]; }
    PhraseProblem back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Without putting the problem together.
    qsizetype rowAt(std::size_t i) const { return m_rows[i].row; }
    bool hasFixAt(std::size_t i) const;

    void push_back(PhraseProblem problem);

private:
    static constexpr std::uint32_t kNoDetail = 0xFFFFFFFF;
    struct Row {
        qsizetype row = 0;
        ProblemKinds kinds;
        std::uint32_t detail = kNoDetail;
    };
    struct Detail {
        std::optional<std::string> fix;
        qsizetype otherRow = -1;
        qsizetype count = 0;
        QString code;
    };
    std::vector<Row> m_rows;
    std::vector<Detail> m_details;
};

struct CheckOptions {
    CleanupMode cleanupMode = CleanupMode::OnePerCode;
    // The selected schema's longest code and reverse-lookup key, where known.
    std::optional<int> maxCodeLength;
    std::string reverseLookupKey;
    // The first word the Wubi table gives a code (empty when none); may be unset.
    std::function<std::string_view(std::string_view code)> wubiFirstWord;
};

// Called now and then with the work done so far out of `total`; false stops the check,
// which then returns nothing.
using CheckProgress = std::function<bool(qsizetype done, qsizetype total)>;

// One problem for every line with something wrong, in line order. Blank lines are none.
PhraseProblems checkPhraseLines(const PhraseLines& lines, const CheckOptions& options,
                                const CheckProgress& progress = {});

// The texts the window shows for a problem: what is wrong, what Rime does with the line,
// and what the fix changes ("" when there is none). Another line is named by its number in
// `lineNumbers` (one for each line checked), or by its position plus one without them.
QString describeProblem(const PhraseProblem& problem, const CheckOptions& options,
                        std::span<const qsizetype> lineNumbers = {});
QString describeRimeReading(const PhraseProblem& problem);
QString describeFix(const PhraseProblem& problem);

// A line that is neither blank nor an entry: the save drops it, and Rime does not read
// it (a line without weight, or of more fields, Rime reads; they are counted apart).
bool isUnrecognizedLine(std::string_view line, CleanupMode mode);
qsizetype countUnrecognizedLines(const PhraseLines& lines, CleanupMode mode);

// "text\tcode", Rime's key of an entry, of a line the save keeps in `mode`; empty for
// other lines. A fix that would give a key the table already holds is not applied.
std::string entryKeyOfLine(std::string_view line, CleanupMode mode);

} // namespace tovalune
