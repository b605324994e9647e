/*
 * Finds what is wrong with the lines of a phrase table, proposes repaired lines and words the
 * findings for display. checkPhraseLines first collects the entries the save would keep, then
 * groups them by text and code and by code alone, and last walks the lines again. In that last
 * walk LineChecker judges a line by itself, through a quick route for plain lines or a slow one
 * that decodes the line and tries to build a fix, and the grouping results are added on top. The
 * outcome goes into PhraseProblems, which stores rows compactly and rebuilds a full PhraseProblem
 * on access. The describe functions turn such a problem into text and need the same options as the
 * check, since two messages quote limits from them.
 */
#include "phrases/phrase_check.h"

#include "base/unicode_text.h"
#include "phrases/code_preview.h"
#include "phrases/key_index.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace tovalune {

// Bit k stands for the enumerator with value k, so walking the bits upwards gives the enum's
// order. For example m_bits 0x81 has bits 0 and 7 set and gives SpacesForTab, then CapitalsInCode.
// Reordering the enum therefore changes what counts as gravest, and an enumerator above 31 would
// not fit.
QList<ProblemKind> ProblemKinds::list() const
{
    QList<ProblemKind> kinds;
    for (int k = 0; k < 32; ++k) {
        if ((m_bits & (quint32(1) << k)) != 0)
            kinds.append(static_cast<ProblemKind>(k));
    }
    return kinds;
}

// Builds the problem by value from its row and, if it has one, its detail. Without a detail the
// remaining members keep the defaults of PhraseProblem, the same values push_back tests for. The
// index is not checked.
PhraseProblem PhraseProblems::operator[](std::size_t i) const
{
    const Row& row = m_rows[i];
    PhraseProblem problem;
    problem.row = row.row;
    problem.kinds = row.kinds;
    if (row.detail != kNoDetail) {
        const Detail& detail = m_details[row.detail];
        problem.fix = detail.fix;
        problem.otherRow = detail.otherRow;
        problem.count = detail.count;
        problem.code = detail.code;
    }
    return problem;
}

bool PhraseProblems::hasFixAt(std::size_t i) const
{
    const std::uint32_t detail = m_rows[i].detail;
    return detail != kNoDetail && m_details[detail].fix.has_value();
}

// Splits a problem into a small row and, where needed, a detail. The order in which problems are
// pushed is the order they are read back in.
void PhraseProblems::push_back(PhraseProblem problem)
{
    Row row{problem.row, problem.kinds, kNoDetail};
    // These are the default values of PhraseProblem. A member added to Detail must be tested here
    // too, or a problem that differs from the defaults in that member alone would lose it.
    if (problem.fix || problem.otherRow != -1 || problem.count != 0 || !problem.code.isEmpty()) {
        // The index is taken before the detail is appended, so it names the element about to be
        // added: with two details stored, the new one gets index 2.
        row.detail = static_cast<std::uint32_t>(m_details.size());
        m_details.push_back(
            {std::move(problem.fix), problem.otherRow, problem.count, std::move(problem.code)});
    }
    m_rows.push_back(row);
}

namespace {

// The number of steps between two calls of the progress callback, so that a large table does not
// pay for a call on each line.
constexpr qsizetype kProgressEvery = 16384;

// Characters that show as nothing and are pasted along from web pages and documents. A
// zero-width joiner or non-joiner inside a text belongs to emoji sequences and to scripts
// that need them; in a code or a weight nothing invisible belongs.
bool isInvisible(char32_t c, bool inText)
{
    if (c == 0xFEFF || c == 0x200B || c == 0x2060)
        return true;
    return !inText && (c == 0x200C || c == 0x200D);
}

// Full-width digits, letters, plus and minus, as a full-width input mode types them.
std::optional<char16_t> halfWidth(char32_t c)
{
    // These ranges lie at a fixed distance of 0xFEE0 from their ASCII counterparts: 0xFF21 becomes
    // 0x41, the letter A, and 0xFF0D becomes 0x2D, the minus sign. Other full-width punctuation is
    // left alone.
    if ((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) ||
        (c >= 0xFF41 && c <= 0xFF5A) || c == 0xFF0B || c == 0xFF0D)
        return static_cast<char16_t>(c - 0xFEE0);
    return std::nullopt;
}

// Decides how far fixField may go. A text loses invisible characters and is otherwise kept as
// written, a weight is also made half-width, and a code is made half-width and lower-case.
enum class FieldRole { Text, Code, Weight };

// A field after its fixes, with flags for what had to be changed. The flags are what addFlags
// later turns into problem kinds; one character can set two of them, as a full-width capital in a
// code does.
struct FixedField {
    QString text;
    bool invisible = false;
    bool fullWidth = false;
    bool capitals = false;
};

// Walks the field by code point, dropping, converting or copying each one. The result may be empty
// when the field held nothing but invisible characters, so callers must test for that after the
// fix, not before.
FixedField fixField(QStringView field, FieldRole role)
{
    FixedField fixed;
    fixed.text.reserve(field.size());
    for (qsizetype i = 0; i < field.size();) {
        const qsizetype start = i;
        const char32_t c = text::nextCodePoint(field, i);
        if (isInvisible(c, role == FieldRole::Text)) {
            fixed.invisible = true;
            continue;
        }
        if (role != FieldRole::Text) {
            // Zero means that the character has no ASCII form here; it is then copied unchanged
            // below, and the later checks of the code or weight judge it.
            char16_t ascii = 0;
            if (const std::optional<char16_t> half = halfWidth(c)) {
                fixed.fullWidth = true;
                ascii = *half;
            } else if (c < 0x80) {
                ascii = static_cast<char16_t>(c);
            }
            // Runs after the half-width step, so a full-width capital A first becomes A and then
            // a, setting both fullWidth and capitals.
            if (role == FieldRole::Code && ascii >= u'A' && ascii <= u'Z') {
                fixed.capitals = true;
                ascii = static_cast<char16_t>(ascii - u'A' + u'a');
            }
            if (ascii != 0) {
                fixed.text.append(QChar(ascii));
                continue;
            }
        }
        // Copies the original slice and not the decoded value, so a character outside the basic
        // plane keeps both of its UTF-16 units.
        fixed.text.append(field.sliced(start, i - start));
    }
    return fixed;
}

bool isCodeLetters(QStringView s)
{
    // The test for emptiness is needed because all_of is true for an empty range, and an empty
    // field is no code.
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
}

// Uses the same parser as checkWeight, so a piece taken for a weight while splitting is not
// reported as a non-integer afterwards.
bool isInteger(QStringView s)
{
    return rimeWeight(s).has_value();
}

bool hasWhitespace(QStringView s)
{
    for (qsizetype i = 0; i < s.size();) {
        if (text::isWhitespace(text::nextCodePoint(s, i)))
            return true;
    }
    return false;
}

// The runs of non-whitespace in `s`, as slices of it.
QList<QStringView> piecesOf(QStringView s)
{
    QList<QStringView> pieces;
    // The start of the run being read, or -1 between runs. For "a  bc" the runs are the slice at 0
    // of length 1 and the slice at 3 of length 2; the second is closed after the loop, as no
    // whitespace ends it.
    qsizetype start = -1;
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype at = i;
        const bool space = text::isWhitespace(text::nextCodePoint(s, i));
        if (space && start >= 0) {
            pieces.append(s.sliced(start, at - start));
            start = -1;
        } else if (!space && start < 0) {
            start = at;
        }
    }
    if (start >= 0)
        pieces.append(s.sliced(start));
    return pieces;
}

// The fields of a line whose fields are separated by spaces: a text, then a code of a–z
// (after the fixes of a code), then an optional integer weight.
struct SpaceSplit {
    QStringView text;
    QStringView code;
    QStringView weight;
    // The text holds no whitespace of its own and cannot be read as a code: the line
    // says where the text ends.
    bool unambiguous = false;
};

// Reads the line from its end, because a text may hold spaces while a code and a weight do not.
// The last piece is the weight if it is an integer, the piece before it the code, and what is left
// the text. The returned views point into `s`, which must outlive them.
std::optional<SpaceSplit> splitAtSpaces(QStringView s, bool weightAllowed)
{
    const QList<QStringView> pieces = piecesOf(s);
    if (pieces.size() < 2)
        return std::nullopt;
    SpaceSplit split;
    qsizetype codePiece = pieces.size() - 1;
    // Three pieces are needed, so that a text and a code remain once the weight is taken. In "词 ci
    // 5" the code is piece 1; in "词 5" the last piece is tried as the code and the split fails.
    if (weightAllowed && pieces.size() >= 3 &&
        isInteger(fixField(pieces.back(), FieldRole::Weight).text)) {
        split.weight = pieces.back();
        codePiece = pieces.size() - 2;
    }
    split.code = pieces[codePiece];
    // The test is made on the fixed form, so "词 CI" still splits, but split.code keeps the raw
    // slice. The caller fixes it again and records the flags then.
    if (!isCodeLetters(fixField(split.code, FieldRole::Code).text))
        return std::nullopt;
    // The pieces are slices of `s`, so the distance between the two data pointers is the length of
    // everything before the code. Spaces inside the text are kept this way.
    split.text = text::trimmed(s.first(split.code.data() - s.data()));
    // "词 ci" is unambiguous. "hello ni" is not, since hello could itself be a code, and neither is
    // "New York ny", whose text holds a space.
    split.unambiguous = !split.text.isEmpty() && !hasWhitespace(split.text) &&
                        !isCodeLetters(fixField(split.text, FieldRole::Code).text);
    return split;
}

// Only ASCII digits with an optional sign, in the range of int: most weights.
std::optional<long long> plainInteger(std::string_view s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    // Ten digits are enough for the range of int and cannot overflow the long long below. A longer
    // run, even one of leading zeros, is left to the slow check and is not thereby an error.
    if (i == s.size() || s.size() - i > 10)
        return std::nullopt;
    long long value = 0;
    for (std::size_t j = i; j < s.size(); ++j) {
        if (s[j] < '0' || s[j] > '9')
            return std::nullopt;
        value = value * 10 + (s[j] - '0');
    }
    if (s[0] == '-')
        value = -value;
    // The sign is applied before this test because the range is not symmetric: -2147483648 passes
    // while 2147483648 does not.
    if (value > 2147483647LL || value < -2147483648LL)
        return std::nullopt;
    return value;
}

bool plainCode(std::string_view code)
{
    return !code.empty() &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Whether a text may hold one of the invisible characters: U+200B (E2 80 8B), U+2060
// (E2 81 A0) or U+FEFF (EF BB BF).
bool mayHoldInvisible(std::string_view text)
{
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b != 0xE2 && b != 0xEF)
            continue;
        const auto b1 = static_cast<unsigned char>(text[i + 1]);
        const auto b2 = static_cast<unsigned char>(text[i + 2]);
        if ((b == 0xE2 && b1 == 0x80 && b2 == 0x8B) || (b == 0xE2 && b1 == 0x81 && b2 == 0xA0) ||
            (b == 0xEF && b1 == 0xBB && b2 == 0xBF))
            return true;
    }
    return false;
}

// Judges a line without knowledge of the others. RepeatedEntry and MergedOnCode depend on the rest
// of the table and are added by checkPhraseLines. The options are held by reference and must
// outlive the checker.
class LineChecker {
public:
    explicit LineChecker(const CheckOptions& options)
        : m_options(options)
    {
    }

    // The problem of one line, kinds empty when there is none.
    PhraseProblem check(qsizetype row, std::string_view line,
                        const std::optional<PhraseFields>& wellFormed)
    {
        PhraseProblem problem;
        problem.row = row;
        if (wellFormed && quickCheck(*wellFormed, problem))
            return problem;
        // The slow check finds all of its kinds anew, so it has to start from an empty set; the
        // row set above stays.
        problem.kinds.clear();
        slowCheck(line, problem);
        return problem;
    }

private:
    // A well-formed line of plain ASCII code and weight and a text without invisible
    // characters, which is nearly every line: settled without decoding it. False when the
    // line needs the slow check.
    bool quickCheck(const PhraseFields& fields, PhraseProblem& problem) const
    {
        // Lines turned away here or by the weight test are not necessarily wrong. They need the
        // decoding, the flags or the fix that only slowCheck provides. A weight with stray spaces
        // around it is one example.
        if (!plainCode(fields.code) || fields.text.starts_with('#') ||
            mayHoldInvisible(fields.text))
            return false;
        const std::optional<long long> weight = plainInteger(fields.weight);
        if (!weight)
            return false;
        // A negative weight does not end the check: the code limits and the Wubi comparison still
        // apply, and the problem then carries several kinds. None of these kinds gets a fix on
        // this route.
        if (*weight < 0)
            problem.kinds.append(ProblemKind::WeightNegative);
        codeLimits(fields.code, problem);
        sameAsWubi(fields.text, fields.code, problem);
        return true;
    }

    // Expects a code already known to be a–z, from plainCode or isCodeLetters. With a longest code
    // of 4, "abcd" passes and "abcde" is too long.
    void codeLimits(std::string_view code, PhraseProblem& problem) const
    {
        // A code of a–z has a byte per code point.
        if (m_options.maxCodeLength &&
            static_cast<qsizetype>(code.size()) > *m_options.maxCodeLength)
            problem.kinds.append(ProblemKind::CodeTooLong);
        // An empty key has to be excluded, because every string starts with the empty string and
        // each code would be reported.
        if (!m_options.reverseLookupKey.empty() && code.starts_with(m_options.reverseLookupKey))
            problem.kinds.append(ProblemKind::StartsWithReverseLookupKey);
    }

    // Adds the kind when the table's first word for the code is exactly this text. An unset
    // function or an empty answer means there is nothing to compare with.
    void sameAsWubi(std::string_view text, std::string_view code, PhraseProblem& problem) const
    {
        if (!m_options.wubiFirstWord)
            return;
        const std::string_view first = m_options.wubiFirstWord(code);
        if (!first.empty() && first == text)
            problem.kinds.append(ProblemKind::SameAsWubiFirst);
    }

    void addFlags(const FixedField& field, PhraseProblem& problem) const
    {
        if (field.invisible && !problem.has(ProblemKind::InvisibleCharacters))
            problem.kinds.append(ProblemKind::InvisibleCharacters);
        if (field.fullWidth && !problem.has(ProblemKind::FullWidthCharacters))
            problem.kinds.append(ProblemKind::FullWidthCharacters);
        if (field.capitals && !problem.has(ProblemKind::CapitalsInCode))
            problem.kinds.append(ProblemKind::CapitalsInCode);
    }

    // The fixed code, or nothing when the code is empty.
    std::optional<QString> checkCode(QStringView code, PhraseProblem& problem) const
    {
        const FixedField fixed = fixField(code, FieldRole::Code);
        addFlags(fixed, problem);
        // Tested after the fixes, so a code made only of invisible characters is reported both as
        // InvisibleCharacters and as EmptyCode.
        if (text::trimmed(fixed.text).isEmpty()) {
            problem.kinds.append(ProblemKind::EmptyCode);
            return std::nullopt;
        }
        // A code with other characters is still returned, so that the remaining fixes can apply:
        // full-width "ａ１" becomes "a1", which keeps the kind CodeNotLetters. The limits are
        // measured only on a pure a–z code, where bytes and letters agree.
        if (!isCodeLetters(fixed.text)) {
            problem.kinds.append(ProblemKind::CodeNotLetters);
        } else {
            const std::string utf8 = fixed.text.toStdString();
            codeLimits(utf8, problem);
        }
        return fixed.text;
    }

    // Returns the weight after its fixes even if it is no integer. Such a weight is reported and
    // kept as written, not replaced by 0.
    QString checkWeight(QStringView weight, PhraseProblem& problem) const
    {
        const FixedField fixed = fixField(weight, FieldRole::Weight);
        addFlags(fixed, problem);
        const std::optional<int> value = rimeWeight(fixed.text);
        if (!value)
            problem.kinds.append(ProblemKind::WeightNotInteger);
        else if (*value < 0)
            problem.kinds.append(ProblemKind::WeightNegative);
        return fixed.text;
    }

    QString checkText(QStringView text, PhraseProblem& problem) const
    {
        const FixedField fixed = fixField(text, FieldRole::Text);
        addFlags(fixed, problem);
        return fixed.text;
    }

    // Trims and decodes the line, picks a reading by the number of TAB-separated fields, collects
    // the kinds and, where the parts are clear, builds the fixed line. Blank lines leave the
    // problem empty, and comment lines get their kind but no fix.
    void slowCheck(std::string_view line, PhraseProblem& problem) const
    {
        const std::string_view trimmedLine = text::trimmed(line);
        if (trimmedLine.empty())
            return;
        // The fields and splits below are views into this string, so it must stay alive and
        // unchanged until the end of the method.
        const QString trimmed = text::fromUtf8(trimmedLine);
        if (trimmed.startsWith(u'#')) {
            problem.kinds.append(ProblemKind::CommentLine);
            return;
        }
        const QList<QStringView> fields = text::splitAtTab(trimmed);
        // The trimmed line as the fixes leave it; none when no fix is safe.
        std::optional<QString> fixed;
        const auto join = [](const QString& text, const QString& code, const QString& weight) {
            return text + u'\t' + code + u'\t' + weight;
        };
        // Shared by the readings in which spaces stand where a TAB belongs. A split without a
        // weight gets "0", so "词 ci" becomes "词<TAB>ci<TAB>0".
        const auto spaced = [&](const SpaceSplit& split) {
            problem.kinds.append(ProblemKind::SpacesForTab);
            // Where the text's end cannot be told, neither can what the code is.
            if (!split.unambiguous)
                return;
            const QString text = checkText(split.text, problem);
            const std::optional<QString> code = checkCode(split.code, problem);
            const QString weight =
                split.weight.isEmpty() ? QStringLiteral("0") : checkWeight(split.weight, problem);
            if (code)
                fixed = join(text, *code, weight);
        };

        if (fields.size() == 1) {
            if (const std::optional<SpaceSplit> split = splitAtSpaces(trimmed, true)) {
                // "词 ci" is split at its space. A line of one piece, such as "nihao", counts as a
                // code if its fixed form is a–z; anything else, such as "你好" or "你好 5", counts as
                // a text.
                spaced(*split);
            } else if (piecesOf(trimmed).size() == 1 &&
                       isCodeLetters(fixField(trimmed, FieldRole::Code).text)) {
                problem.kinds.append(ProblemKind::CodeOnly);
            } else {
                problem.kinds.append(ProblemKind::TextOnly);
            }
        } else if (fields.size() == 2) {
            const QList<QStringView> codeAndWeight = piecesOf(fields[1]);
            std::optional<SpaceSplit> split;
            // Both pieces must fit their roles. In "词<TAB>ci 5" they do, and the line is split in
            // spite of the single TAB. In "词<TAB>ci" there is one piece, so the line goes on as
            // one without a weight.
            if (codeAndWeight.size() == 2 &&
                isCodeLetters(fixField(codeAndWeight[0], FieldRole::Code).text) &&
                isInteger(fixField(codeAndWeight[1], FieldRole::Weight).text)) {
                // "text<TAB>code weight": the TAB says where the text ends.
                split = SpaceSplit{fields[0], codeAndWeight[0], codeAndWeight[1], true};
            } else if (isInteger(fixField(fields[1], FieldRole::Weight).text)) {
                // "text code<TAB>weight"
                split = splitAtSpaces(fields[0], false);
                if (split)
                    split->weight = fields[1];
            }
            if (split) {
                spaced(*split);
            } else {
                const QString text = checkText(fields[0], problem);
                const std::optional<QString> code = checkCode(fields[1], problem);
                // Rime reads such a line with weight 0; so does the fixed line, which the
                // one-line-per-code save keeps.
                if (m_options.cleanupMode == CleanupMode::OnePerCode) {
                    // Outside OnePerCode a missing weight is no problem, and the fix below keeps
                    // the line at two fields and repairs only the text and the code.
                    problem.kinds.append(ProblemKind::NoWeight);
                    if (code)
                        fixed = join(text, *code, QStringLiteral("0"));
                } else if (code) {
                    fixed = text + u'\t' + *code;
                }
            }
        } else if (fields.size() == 3) {
            const QString text = checkText(fields[0], problem);
            const std::optional<QString> code = checkCode(fields[1], problem);
            const QString weight = checkWeight(fields[2], problem);
            if (code)
                fixed = join(text, *code, weight);
            // Compares the raw fields, so this runs only when the code needed no fix and no
            // invisible character was found. A line that is otherwise faulty, for instance in its
            // weight, can still be reported as redundant.
            if (isCodeLetters(fields[1]) && !problem.has(ProblemKind::InvisibleCharacters)) {
                const std::string utf8Code = fields[1].toString().toStdString();
                const std::string utf8Text = fields[0].toString().toStdString();
                sameAsWubi(utf8Text, utf8Code, problem);
            }
        } else {
            problem.kinds.append(ProblemKind::ExtraFields);
            // Called for the kinds it adds; the returned code is dropped, as a line with extra
            // fields gets no fix.
            checkCode(fields[1], problem);
        }

        if (!fixed || problem.kinds.isEmpty())
            return;
        // Put the fixed fields back between what trimming cut off, so that indentation
        // and the line end stay; a fix that does not give a well-formed line with a text
        // and a code (an invisible character was all the text) is no fix.
        const auto before = static_cast<std::size_t>(trimmedLine.data() - line.data());
        std::string fixedLine(line.substr(0, before));
        fixedLine += fixed->toStdString();
        fixedLine += line.substr(before + trimmedLine.size());
        // Some kinds change nothing in the text, such as a weight that is no integer. The parts
        // then join up to the same line again, and offering that as a fix would be empty.
        if (fixedLine == line)
            return;
        // The rebuilt line is parsed again under the save's own rules, so a fix is offered only if
        // the save would keep the result.
        const std::optional<PhraseFields> fixedFields =
            keptFields(fixedLine, m_options.cleanupMode);
        if (!fixedFields || fixedFields->text.empty() || fixedFields->code.empty())
            return;
        problem.fix = std::move(fixedLine);
    }

    const CheckOptions& m_options;
};

// A line the save keeps, as Rime keys it.
struct Entry {
    qsizetype row;
    std::string_view text;
    std::string_view code;

    // Spans from the start of the text to the end of the code with the separator between, without
    // copying: for "词<TAB>ci<TAB>5" it is "词<TAB>ci". This needs both views to lie in the same
    // line, the text first.
    std::string_view key() const
    {
        return {text.data(), static_cast<std::size_t>(code.data() - text.data()) + code.size()};
    }
};

} // namespace

PhraseProblems checkPhraseLines(const PhraseLines& lines, const CheckOptions& options,
                                const CheckProgress& progress)
{
    // Four passes: the entries, their keys, their codes, then every line with what the
    // passes before found about it, so that the problems come out in line order at once.
    const qsizetype total = lines.size() * 4;
    // True means carry on. The callback is asked at step 0 and at each multiple of kProgressEvery;
    // the steps between cost a division at most. The step number includes the finished passes, so
    // it rises over the whole check.
    const auto reportAt = [&](qsizetype done) {
        return !progress || done % kProgressEvery != 0 || progress(done, total);
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(lines.size()));
    for (qsizetype row = 0; row < lines.size(); ++row) {
        if (!reportAt(row))
            return {};
        if (const std::optional<PhraseFields> kept = keptFields(lines[row], options.cleanupMode))
            entries.push_back({row, kept->text, kept->code});
    }

    // Lines of the same text and code, and the texts of each code.
    const auto count = static_cast<qsizetype>(entries.size());
    const auto keyAt = [&entries](qsizetype i) -> std::optional<std::string_view> {
        return entries[static_cast<std::size_t>(i)].key();
    };
    // For each entry, the index of the first entry with the same key, which is its own index if it
    // is the first. linesOfEntry is counted at that first index only. These are entry indices, not
    // rows.
    std::vector<std::uint32_t> firstOf(entries.size());
    std::vector<std::uint32_t> linesOfEntry(entries.size(), 0);
    bool going = true;
    {
        // The index lives in its own block, so its memory is released before the index of the
        // codes is built.
        detail::KeyIndex keys(entries.size());
        detail::visitKeys(
            keys, count, keyAt, [&](qsizetype i, std::string_view key, std::uint64_t hash) {
                // The visit cannot be broken off from in here. Once the callback has said stop,
                // `going` stays false, the callback is not asked again, and the result is
                // discarded after both passes.
                going = going && reportAt(lines.size() + i);
                const auto id = static_cast<std::uint32_t>(i);
                // An existing entry is returned if the key is known; otherwise this entry is
                // inserted and stands as its own first. That firstOf names the earliest line
                // relies on the entries being visited in rising order.
                const std::optional<std::uint32_t> first = keys.findOrInsert(
                    key, hash, id, [&](std::uint32_t other) { return *keyAt(other) == key; });
                firstOf[static_cast<std::size_t>(i)] = first.value_or(id);
                ++linesOfEntry[first.value_or(id)];
            });
    }
    // Each distinct code gets a slot, numbered from 0 as the codes appear. slotOf leads from an
    // entry to its slot, and the two vectors below are indexed by slot.
    std::vector<std::uint32_t> slotOf(entries.size());
    std::vector<std::uint32_t> lastOfCode;
    std::vector<std::uint32_t> textsOnCode;
    {
        const auto codeAt = [&entries](qsizetype i) -> std::optional<std::string_view> {
            return entries[static_cast<std::size_t>(i)].code;
        };
        // Codes are short: most are settled by their hash without reading the lines.
        detail::ShortKeyIndex codes(entries.size());
        detail::visitKeys(
            codes, count, codeAt, [&](qsizetype i, std::string_view code, std::uint64_t hash) {
                going = going && reportAt(lines.size() * 2 + i);
                const auto id = static_cast<std::uint32_t>(i);
                const std::optional<std::uint32_t> slot = codes.findOrInsert(
                    code, hash, static_cast<std::uint32_t>(lastOfCode.size()),
                    [&](std::uint32_t s) { return entries[lastOfCode[s]].code == code; });
                std::uint32_t s = 0;
                if (slot) {
                    s = *slot;
                    lastOfCode[s] = id;
                } else {
                    s = static_cast<std::uint32_t>(lastOfCode.size());
                    lastOfCode.push_back(id);
                    textsOnCode.push_back(0);
                }
                slotOf[static_cast<std::size_t>(i)] = s;
                // Only the first line of each text and code counts, so repeats do not raise the
                // number of texts. For the lines A, B, A on one code, firstOf is 0, 1, 0,
                // lastOfCode ends at 2, and textsOnCode is 2.
                if (firstOf[static_cast<std::size_t>(i)] == id)
                    ++textsOnCode[s];
            });
    }
    if (!going)
        return {};

    PhraseProblems problems;
    LineChecker checker(options);
    std::size_t entry = 0;
    for (qsizetype row = 0; row < lines.size(); ++row) {
        if (!reportAt(lines.size() * 3 + row))
            return {};
        const std::string_view line = lines[row];
        PhraseProblem problem = checker.check(row, line, wellFormedFields(line));
        // The entries were collected in row order, so one cursor moving forward pairs them with
        // the rows. A row the save drops has no entry and leaves the cursor where it is.
        if (entry < entries.size() && entries[entry].row == row) {
            const std::size_t i = entry++;
            if (firstOf[i] != i) {
                problem.kinds.append(ProblemKind::RepeatedEntry);
                problem.otherRow = entries[firstOf[i]].row;
                problem.count = linesOfEntry[firstOf[i]];
            }
            // The last entry of a code is the one the save keeps. With the lines A, B, A on one
            // code, the middle line is merged into the third, while the first has the kept text
            // and is not reported as merged.
            const Entry& keptForCode = entries[lastOfCode[slotOf[i]]];
            if (options.cleanupMode == CleanupMode::OnePerCode &&
                keptForCode.text != entries[i].text) {
                problem.kinds.append(ProblemKind::MergedOnCode);
                problem.otherRow = keptForCode.row;
                problem.count = textsOnCode[slotOf[i]];
                problem.code = text::fromUtf8(entries[i].code);
            }
        }
        if (!problem.kinds.isEmpty())
            problems.push_back(std::move(problem));
    }
    // The loops stop short of the total, so this reports completion. The answer is ignored, as
    // there is nothing left to stop.
    if (progress)
        progress(total, total);
    return problems;
}

namespace {

QString kindText(ProblemKind kind, const PhraseProblem& problem, const CheckOptions& options,
                 std::span<const qsizetype> lineNumbers)
{
    // Turns a row into the number shown to the user: the given line number if there is one for the
    // row, else the row counted from 1.
    const auto line = [lineNumbers](qsizetype row) {
        return QString::number(row >= 0 && static_cast<std::size_t>(row) < lineNumbers.size()
                                   ? lineNumbers[static_cast<std::size_t>(row)]
                                   : row + 1);
    };
    // A new ProblemKind needs a case here and in rimeText. Without one the function returns an
    // empty string, which describeProblem would still join in as an empty part.
    switch (kind) {
    case ProblemKind::SpacesForTab:
        return problem.fix ? QStringLiteral("用空格而不是 Tab 分隔")
                           : QStringLiteral("用空格而不是 Tab 分隔，看不出文本在哪里结束");
    case ProblemKind::TextOnly:
        return QStringLiteral("只有文本，没有输入码");
    case ProblemKind::CodeOnly:
        return QStringLiteral("只有输入码，没有文本");
    case ProblemKind::EmptyCode:
        return QStringLiteral("输入码为空");
    case ProblemKind::CommentLine:
        return QStringLiteral("以 # 开头的注释行");
    case ProblemKind::InvisibleCharacters:
        return QStringLiteral("含有看不见的字符（如 BOM、零宽空格）");
    case ProblemKind::FullWidthCharacters:
        return QStringLiteral("输入码或权重含有全角字母或数字");
    case ProblemKind::CapitalsInCode:
        return QStringLiteral("输入码含有大写字母");
    case ProblemKind::CodeNotLetters:
        return QStringLiteral("输入码含有 a–z 以外的字符");
    case ProblemKind::WeightNotInteger:
        return QStringLiteral("权重不是整数");
    case ProblemKind::WeightNegative:
        return QStringLiteral("权重为负数");
    case ProblemKind::CodeTooLong:
        return QStringLiteral("输入码长于方案的最长码长 %1").arg(options.maxCodeLength.value_or(0));
    case ProblemKind::StartsWithReverseLookupKey:
        return QStringLiteral("输入码以反查键 %1 开头")
            .arg(QString::fromStdString(options.reverseLookupKey));
    case ProblemKind::NoWeight:
        return QStringLiteral("没有权重，保存时会去掉");
    case ProblemKind::ExtraFields:
        return QStringLiteral("多于三个字段（文本里有 Tab？），保存时会去掉");
    case ProblemKind::MergedOnCode:
        // The three values are passed in one call, so that a percent sign in the code is not taken
        // for a place marker by a later replacement.
        return QStringLiteral(
                   "输入码 %1 有 %2 个词，保存时只留第 %3 行的（见 设置 → 保留同码多词）")
            .arg(problem.code, QString::number(problem.count), line(problem.otherRow));
    case ProblemKind::RepeatedEntry:
        return QStringLiteral("与第 %1 行的文本和输入码相同（共 %2 行）")
            .arg(line(problem.otherRow), QString::number(problem.count));
    case ProblemKind::SameAsWubiFirst:
        return QStringLiteral("五笔码表已把这个词排在第一位");
    }
    return {};
}

QString rimeText(ProblemKind kind)
{
    switch (kind) {
    case ProblemKind::SpacesForTab:
    case ProblemKind::TextOnly:
    case ProblemKind::CodeOnly:
    case ProblemKind::EmptyCode:
        return QStringLiteral("不读这一行");
    case ProblemKind::CommentLine:
        return QStringLiteral("当作注释，不读");
    case ProblemKind::InvisibleCharacters:
        return QStringLiteral("读入，但词或码里多了看不见的字符");
    case ProblemKind::FullWidthCharacters:
    case ProblemKind::CapitalsInCode:
    case ProblemKind::CodeNotLetters:
        return QStringLiteral("读入，但打字时打不出这个码");
    case ProblemKind::WeightNotInteger:
        return QStringLiteral("权重按 0 处理");
    case ProblemKind::WeightNegative:
        return QStringLiteral("当作已删除，不给出这个词");
    case ProblemKind::CodeTooLong:
        return QStringLiteral("码打不全，不给出这个词");
    case ProblemKind::StartsWithReverseLookupKey:
        return QStringLiteral("这个键用来反查，不给出这个词");
    case ProblemKind::NoWeight:
        return QStringLiteral("按权重 0 读入");
    case ProblemKind::ExtraFields:
        return QStringLiteral("只读前三个字段");
    case ProblemKind::MergedOnCode:
        return QStringLiteral("现在全部给出，保存后只剩一个");
    case ProblemKind::RepeatedEntry:
        return QStringLiteral("只算一条，权重以最后一行为准");
    case ProblemKind::SameAsWubiFirst:
        return QStringLiteral("给出的与没有这一行时相同：这一行是多余的");
    }
    return {};
}

} // namespace

QString describeProblem(const PhraseProblem& problem, const CheckOptions& options,
                        std::span<const qsizetype> lineNumbers)
{
    QStringList parts;
    for (const ProblemKind kind : problem.kinds.list())
        parts.append(kindText(kind, problem, options, lineNumbers));
    return parts.join(QStringLiteral("；"));
}

QString describeRimeReading(const PhraseProblem& problem)
{
    // The empty set must be caught first, because gravest() takes the first element of the list.
    // Only the gravest kind is worded, as it decides what becomes of the line.
    return problem.kinds.isEmpty() ? QString() : rimeText(problem.gravest());
}

QString describeFix(const PhraseProblem& problem)
{
    if (!problem.fix)
        return {};
    QStringList parts;
    // Only kinds that a fix removes have a phrase here; others may remain on the fixed line and
    // are passed over. SpacesForTab with CapitalsInCode gives "改为 Tab、改为小写".
    for (const ProblemKind kind : problem.kinds.list()) {
        switch (kind) {
        case ProblemKind::SpacesForTab:
            parts.append(QStringLiteral("改为 Tab"));
            break;
        case ProblemKind::FullWidthCharacters:
            parts.append(QStringLiteral("改为半角"));
            break;
        case ProblemKind::CapitalsInCode:
            parts.append(QStringLiteral("改为小写"));
            break;
        case ProblemKind::InvisibleCharacters:
            parts.append(QStringLiteral("去掉看不见的字符"));
            break;
        case ProblemKind::NoWeight:
            parts.append(QStringLiteral("补上权重 0"));
            break;
        default:
            break;
        }
    }
    return parts.join(QStringLiteral("、"));
}

bool isUnrecognizedLine(std::string_view line, CleanupMode mode)
{
    // Keeping everything keeps comments, which Rime skips.
    if (mode == CleanupMode::KeepAllEntries && isCommentLine(line))
        return false;
    return !text::trimmed(line).empty() && !keptFields(line, mode) && !rimeEntry(line);
}

// Judges each line on its own, so entries that the save drops as repeats or merges are not part of
// this count.
qsizetype countUnrecognizedLines(const PhraseLines& lines, CleanupMode mode)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < lines.size(); ++i)
        count += isUnrecognizedLine(lines[i], mode) ? 1 : 0;
    return count;
}

std::string entryKeyOfLine(std::string_view line, CleanupMode mode)
{
    const std::optional<PhraseFields> fields = keptFields(line, mode);
    if (!fields)
        return {};
    // The row is a filler, as key() does not use it. The key is copied into a string because the
    // fields are views that may not outlast the caller's line.
    return std::string(Entry{0, fields->text, fields->code}.key());
}

} // namespace tovalune
