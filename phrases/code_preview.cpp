/*
 * Works out what Rime would offer for a code once the entry being edited is saved, and puts that
 * into one line of text. The rows holding the code are found first, either by scanning the table
 * or through the hash tags CodeLookup keeps for each row. previewCode takes those rows, puts the
 * entry among them, runs the save clean-up on this small group alone and has rimeCandidates rank
 * what stays; previewLine turns the result into text. CodeLookup's tags belong to one generation
 * of the lines: a change is either announced to it after it was made, or makes the next search
 * rebuild them.
 */
#include "phrases/code_preview.h"

#include "base/large_buffer.h"
#include "base/unicode_text.h"
#include "phrases/key_index.h"
#include "phrases/phrase_line.h"
#include "phrases/table_cleanup.h"

#include <algorithm>
#include <limits>

namespace tovalune {

namespace {

QList<CodeWarning> warningsFor(const PreviewInput& input)
{
    QList<CodeWarning> warnings;
    const bool lettersOnly = std::all_of(input.code.begin(), input.code.end(),
                                         [](QChar c) { return c >= u'a' && c <= u'z'; });
    if (!lettersOnly)
        warnings.append(CodeWarning::NotLowercaseLetters);
    if (!input.reverseLookupKey.isEmpty() && input.code.startsWith(input.reverseLookupKey))
        warnings.append(CodeWarning::StartsWithReverseLookupKey);
    // Counted in code points, so a character outside the BMP counts once although it takes two
    // QChars.
    if (input.maxCodeLength && text::codePointCount(input.code) > *input.maxCodeLength)
        warnings.append(CodeWarning::LongerThanMaxCodeLength);
    // An empty weight gives no warning, because previewCode writes kDefaultWeight in its place.
    if (!input.weight.isEmpty()) {
        const std::optional<int> weight = rimeWeight(input.weight);
        if (!weight)
            warnings.append(CodeWarning::WeightNotInteger);
        else if (*weight < 0)
            warnings.append(CodeWarning::WeightNegative);
    }
    return warnings;
}

} // namespace

namespace {

// Whether a line may start with whitespace: an ASCII whitespace byte, or the lead byte of
// U+0085, U+00A0 (C2), U+1680 (E1), U+2000 to U+205F (E2) or U+3000 (E3).
bool mayStartWithWhitespace(std::string_view line)
{
    if (line.empty())
        return true;
    // A wrong yes only costs the slower search, while a wrong no would take the wrong TAB for the
    // one before the code. Common Chinese characters from U+4E00 on have lead bytes E4 to E9, so
    // their lines stay on the fast path.
    const auto lead = static_cast<unsigned char>(line.front());
    return (lead >= 0x09 && lead <= 0x0D) || (lead >= 0x1C && lead <= 0x20) || lead == 0xC2 ||
           (lead >= 0xE1 && lead <= 0xE3);
}

} // namespace

std::vector<qsizetype> linesWithCode(const PhraseLines& lines, std::string_view code,
                                     CleanupMode mode)
{
    if (mode == CleanupMode::KeepAllEntries) {
        // Two-field lines end their code with the line: only the TAB before it is certain.
        const std::string afterTab = '\t' + std::string(code);
        std::vector<qsizetype> found;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].find(afterTab) == std::string_view::npos)
                continue;
            const std::optional<PhraseFields> fields = keptFields(lines[i], mode);
            if (fields && fields->code == code)
                found.push_back(i);
        }
        return found;
    }
    // This runs on every keystroke in the editor, over the whole table. A line that does
    // not start with whitespace has its code right after its first TAB: one search and
    // one comparison settle it. Other lines hold the code between two TABs if they hold
    // it at all. Only the few lines that pass are split into fields.
    std::string between;
    between.reserve(code.size() + 2);
    between.append(1, '\t').append(code).append(1, '\t');
    std::vector<qsizetype> found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (mayStartWithWhitespace(line)) {
            if (line.find(between) == std::string_view::npos)
                continue;
        } else {
            // The byte after the TAB rules out most lines before any comparison.
            const std::size_t tab = line.find('\t');
            // The length test comes first because it keeps line[tab + 1] in range; between holds
            // at least its two TABs, so between[1] exists even for an empty code. For the code
            // "ab", the line "x", TAB, "ab", TAB, "1" has its TAB at 1 and 1 + 4 <= 6, so it goes
            // on to the comparison; with "abc" in the line, the comparison fails where "c" meets
            // the closing TAB.
            if (tab == std::string_view::npos || tab + between.size() > line.size() ||
                line[tab + 1] != between[1] || line.compare(tab, between.size(), between) != 0)
                continue;
        }
        // Matching bytes are not yet proof: in a line that starts with whitespace they may lie
        // between later TABs, and the line may not be well-formed at all.
        const std::optional<PhraseFields> fields = wellFormedFields(line);
        if (fields && fields->code == code)
            found.push_back(i);
    }
    return found;
}

namespace {

// The code field a line would have if it is well-formed: for a line that does not start
// with whitespace, what lies between its first two TABs.
std::optional<std::string_view> likelyCode(std::string_view line)
{
    if (mayStartWithWhitespace(line)) {
        if (const std::optional<PhraseFields> fields = wellFormedFields(line))
            return fields->code;
        return std::nullopt;
    }
    const std::size_t first = line.find('\t');
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::size_t second = line.find('\t', first + 1);
    // In a line of two fields the code runs to the end of the line, so the line ending must be
    // trimmed off, or the hash would differ from that of the bare code.
    if (second == std::string_view::npos)
        return text::trimmed(line.substr(first + 1));
    return line.substr(first + 1, second - first - 1);
}

} // namespace

namespace {

// Reduces a line's code to 32 bits for CodeLookup. 0 is kept for lines without a code, so a hash
// whose low 32 bits are 0 becomes 1. CodeLookup::linesWithCode must map the searched code the same
// way, or it would miss those lines.
quint32 codeTag(std::string_view line)
{
    const std::optional<std::string_view> code = likelyCode(line);
    if (!code)
        return 0;
    const auto tag = static_cast<quint32>(detail::hashKey(*code));
    return tag == 0 ? 1 : tag;
}

} // namespace

void CodeLookup::prepare(const PhraseLines& lines)
{
    // An unchanged generation means the tags still fit the table, so repeated searches between
    // changes skip hashing every line again.
    if (m_valid && m_generation == lines.generation())
        return;
    m_codes.clear();
    detail::reserveLarge(m_codes, static_cast<std::size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        m_codes.push_back(codeTag(lines[i]));
    m_generation = lines.generation();
    m_valid = true;
}

// To be called after the line was changed, since it hashes the new content and takes over the new
// generation. A change that was not announced would be hidden by the next announced one, which
// marks all tags as current.
void CodeLookup::rowChanged(const PhraseLines& lines, qsizetype row)
{
    if (!m_valid || row >= static_cast<qsizetype>(m_codes.size()))
        return forget();
    m_codes[static_cast<std::size_t>(row)] = codeTag(lines[row]);
    m_generation = lines.generation();
}

void CodeLookup::rowsInserted(const PhraseLines& lines, qsizetype first, qsizetype count)
{
    // first may equal the number of tags, which is an append; only beyond that do the tags no
    // longer fit the table.
    if (!m_valid || first > static_cast<qsizetype>(m_codes.size()))
        return forget();
    detail::reserveMore(m_codes, static_cast<std::size_t>(count));
    // Making room for all new rows at once moves the tail a single time; the zeros are
    // placeholders until the loop fills in the tags.
    m_codes.insert(m_codes.begin() + first, static_cast<std::size_t>(count), 0);
    for (qsizetype i = first; i < first + count; ++i)
        m_codes[static_cast<std::size_t>(i)] = codeTag(lines[i]);
    m_generation = lines.generation();
}

void CodeLookup::rowRemoved(const PhraseLines& lines, qsizetype row)
{
    if (!m_valid || row >= static_cast<qsizetype>(m_codes.size()))
        return forget();
    // Later tags move up by one with their rows, so none has to be computed again.
    m_codes.erase(m_codes.begin() + row);
    m_generation = lines.generation();
}

// Compares one integer a row and splits only the rows whose tag matches. The rows come out in
// ascending order, which previewCode relies on to place the entry.
std::vector<qsizetype> CodeLookup::linesWithCode(const PhraseLines& lines, std::string_view code,
                                                 CleanupMode mode)
{
    prepare(lines);
    auto tag = static_cast<quint32>(detail::hashKey(code));
    if (tag == 0)
        tag = 1;
    std::vector<qsizetype> found;
    const std::size_t rows = m_codes.size();
    for (std::size_t row = 0; row < rows; ++row) {
        if (m_codes[row] != tag)
            continue;
        // Hashes that collide, and lines of more fields, are settled by the line.
        const auto position = static_cast<qsizetype>(row);
        const std::optional<PhraseFields> fields = keptFields(lines[position], mode);
        if (fields && fields->code == code)
            found.push_back(position);
    }
    return found;
}

// Accepts one optional sign and then ASCII digits only. An empty string, a lone sign, spaces, a
// decimal point or a value outside int give nothing, which callers treat differently from a
// written 0.
std::optional<int> rimeWeight(QStringView weight)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < weight.size() && (weight[i] == u'+' || weight[i] == u'-')) {
        negative = weight[i] == u'-';
        ++i;
    }
    if (i == weight.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < weight.size(); ++i) {
        const char16_t c = weight[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // The limit is one above the largest int so that "-2147483648" gets through the loop;
        // "2147483648" gets through too and is refused below, once the sign is applied. Stopping
        // here also keeps value far from overflowing, however many digits follow.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(value);
}

// sameCode must hold the rows of lines that have input.code, in ascending order. An empty code
// gives an empty preview, and an empty text previews the table without the entry.
CodePreview previewCode(const PhraseLines& lines, const std::vector<qsizetype>& sameCode,
                        const PreviewInput& input)
{
    CodePreview preview;
    if (input.code.isEmpty())
        return preview;
    preview.warnings = warningsFor(input);
    if (preview.warnings.contains(CodeWarning::StartsWithReverseLookupKey))
        preview.lookupKey = input.reverseLookupKey;

    // The lines that will hold this code when the confirm has put the entry in its place,
    // in table order; the save clean-up then decides which of them stay.
    const std::string code = text::toUtf8(input.code);
    const bool withEntry = !input.text.isEmpty();
    // Without an edited position the entry is new and sorts behind every row, as an append would.
    const qsizetype entryPosition =
        input.editedPosition.value_or(std::numeric_limits<qsizetype>::max());
    PhraseLines group;
    qsizetype entryIndex = -1;
    const auto addEntry = [&] {
        entryIndex = group.size();
        group.append(makePhraseLine(text::toUtf8(input.text), code,
                                    input.weight.isEmpty() ? std::string(kDefaultWeight.latin1())
                                                           : text::toUtf8(input.weight)));
    };
    for (const qsizetype position : sameCode) {
        // The entry goes in before the first row at or after its own, and its old line is then
        // passed over. With sameCode 3, 7, 9 and edited position 7 the group is 3, entry, 9; with
        // position 5, whose old line had another code, it is 3, entry, 7, 9.
        if (withEntry && entryIndex < 0 && entryPosition <= position)
            addEntry();
        if (withEntry && position == entryPosition)
            continue;
        group.append(lines[position]);
    }
    if (withEntry && entryIndex < 0)
        addEntry();

    // The clean-up changes group in place, while the indices in kept refer to the lines as they
    // were, so the old group is needed to tell what went.
    const PhraseLines before = group;
    const bool keepAll = input.mode == CleanupMode::KeepAllEntries;
    const std::vector<qsizetype> kept =
        keepAll ? removeRepeatedEntries(group) : removeDuplicates(group);
    std::vector<bool> stays(static_cast<std::size_t>(before.size()), false);
    for (const qsizetype k : kept)
        stays[static_cast<std::size_t>(k)] = true;
    const auto textOf = [](std::string_view line) -> std::optional<std::string_view> {
        if (const std::optional<PhraseFields> fields =
                keptFields(line, CleanupMode::KeepAllEntries))
            return fields->text;
        return std::nullopt;
    };
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (stays[static_cast<std::size_t>(i)])
            continue;
        const std::optional<std::string_view> text = textOf(before[i]);
        if (!text)
            continue;
        // Keeping everything drops a line only for a later one of the same text: that
        // text is still offered.
        if (keepAll && std::any_of(kept.begin(), kept.end(),
                                   [&](qsizetype k) { return textOf(before[k]) == text; }))
            continue;
        // The entry itself goes when a later line holds the same code.
        const QString shown = text::fromUtf8(*text);
        preview.replaced.append(i == entryIndex ? QStringLiteral("【%1】").arg(shown) : shown);
    }

    // kept[k] is the old index of the line now at k in group, so the entry's new place is the k
    // that names entryIndex. It stays -1 when there is no entry or the clean-up dropped it.
    qsizetype entryKept = -1;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (entryIndex >= 0 && kept[k] == entryIndex)
            entryKept = static_cast<qsizetype>(k);
    }
    preview.candidates = rimeCandidates(group, entryKept);
    return preview;
}

QList<PreviewCandidate> rimeCandidates(const PhraseLines& sameCodeLines, qsizetype editedIndex)
{
    struct Entry {
        std::string_view text;
        int weight;
        // Rime ranks a weight it could not read a little below a written 0.
        bool readable;
        bool edited;
    };
    // The texts are views into sameCodeLines, which must stay unchanged until they are converted
    // at the end.
    std::vector<Entry> entries;
    for (qsizetype i = 0; i < sameCodeLines.size(); ++i) {
        // A two-field line has no weight: Rime reads it as one it could not read.
        const std::optional<PhraseFields> fields =
            keptFields(sameCodeLines[i], CleanupMode::KeepAllEntries);
        if (!fields)
            continue;
        const std::optional<int> weight = rimeWeight(text::fromUtf8(fields->weight));
        const Entry entry{fields->text, weight.value_or(0), weight.has_value(), i == editedIndex};
        const auto same = std::find_if(entries.begin(), entries.end(),
                                       [&](const Entry& e) { return e.text == entry.text; });
        // A later line of the same text replaces the earlier one whole, so its weight counts even
        // when it is lower.
        if (same != entries.end())
            *same = entry;
        else
            entries.push_back(entry);
    }
    // This has to follow the merging: a text with weight 5 and later -1 is not offered at all,
    // whereas dropping negatives first would bring the 5 back.
    std::erase_if(entries, [](const Entry& e) { return e.weight < 0; });
    // UTF-8 byte order is code point order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.weight != b.weight)
            return a.weight > b.weight;
        if (a.readable != b.readable)
            return a.readable;
        return a.text < b.text;
    });
    QList<PreviewCandidate> candidates;
    for (const Entry& e : entries)
        candidates.append({text::fromUtf8(e.text), e.weight, e.edited});
    return candidates;
}

QString warningText(CodeWarning warning, std::optional<int> maxCodeLength,
                    QStringView reverseLookupKey)
{
    switch (warning) {
    case CodeWarning::NotLowercaseLetters:
        return QStringLiteral("输入码含有 a–z 以外的字符");
    case CodeWarning::StartsWithReverseLookupKey:
        return QStringLiteral("输入码以反查键 %1 开头").arg(reverseLookupKey);
    case CodeWarning::LongerThanMaxCodeLength:
        return QStringLiteral("输入码长于方案的最长码长 %1").arg(maxCodeLength.value_or(0));
    case CodeWarning::WeightNotInteger:
        return QStringLiteral("权重不是整数，Rime 按 0 处理");
    case CodeWarning::WeightNegative:
        return QStringLiteral("权重为负数，Rime 不会给出这个短语");
    }
    return {};
}

// Joins the parts in a fixed order: Rime's answer, the words of the code table, what the save
// removes, then the warnings. A file that is not loaded, or a code starting with the reverse
// lookup key, replaces the candidate list only; the other parts still follow.
QString previewLine(const CodePreview& preview, const QStringList& tableWords,
                    std::optional<int> maxCodeLength, bool fileLoaded)
{
    QStringList parts;
    if (!fileLoaded) {
        parts.append(QStringLiteral("当前方案不加载此文件"));
    } else if (!preview.lookupKey.isEmpty()) {
        parts.append(
            QStringLiteral("Rime：不给出（以 %1 开头的码用于反查）").arg(preview.lookupKey));
    } else {
        QStringList candidates;
        for (qsizetype i = 0; i < preview.candidates.size(); ++i) {
            const PreviewCandidate& candidate = preview.candidates[i];
            // A paragraph separator inside a phrase is shown as a visible arrow, so that it cannot
            // break the preview line.
            const QString shown =
                QString(candidate.text).replace(QChar(text::kParagraphSeparator), QChar(0x21B5));
            // Both values go into one arg() call, which fills the places in a single pass; with
            // chained calls, a "%2" inside a phrase could be taken for a place to fill.
            candidates.append(QStringLiteral("%1）%2").arg(
                QString::number(i + 1),
                candidate.edited ? QStringLiteral("【%1】").arg(shown) : shown));
        }
        parts.append(QStringLiteral("Rime：%1")
                         .arg(candidates.isEmpty() ? QStringLiteral("无")
                                                   : candidates.join(QStringLiteral(" · "))));
    }
    if (!tableWords.isEmpty())
        parts.append(QStringLiteral("码表：%1").arg(tableWords.join(u' ')));
    if (!preview.replaced.isEmpty())
        parts.append(QStringLiteral("保存后不再有：%1").arg(preview.replaced.join(u' ')));
    for (const CodeWarning warning : preview.warnings)
        parts.append(u'⚠' + warningText(warning, maxCodeLength, preview.lookupKey));
    return parts.join(QStringLiteral("　"));
}

} // namespace tovalune
