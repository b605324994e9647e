/*
 * Turns the text of a Wubi table into an index sorted by code, and finds the words of a code in it
 * by binary search. Parsing keeps the file's bytes and records each usable line as offsets into
 * them, with a packed key and a weight. The look-ups compare codes with the same function as the
 * sort, so a change to that order must reach both. Words are cut out of the kept bytes only when
 * asked for.
 */
#include "wubi/code_words.h"

#include "base/failure.h"
#include "base/packed_key.h"
#include "base/text_lines.h"
#include "base/unicode_text.h"

#include <QUtf8StringView>

#include <algorithm>
#include <charconv>

namespace tovalune {

namespace {

// -1, 0 or 1 as (a, ka) is before, with or after (b, kb) in the order of codes.
int compareCodes(quint64 ka, std::string_view a, quint64 kb, std::string_view b)
{
    if (ka != kb)
        return ka < kb ? -1 : 1;
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // The key already holds every byte of a code this short, so equal keys and lengths mean equal
    // codes. Only codes of nine bytes or more need their text compared.
    if (a.size() <= sizeof ka)
        return 0;
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

} // namespace

WubiCodeWords WubiCodeWords::parse(QByteArray bytes)
{
    if (!QUtf8StringView(bytes.constData(), bytes.size()).isValidUtf8())
        throw Failure(QStringLiteral("五笔码表不是有效的 UTF-8 文本"));
    WubiCodeWords words;
    words.m_bytes = std::move(bytes);
    // Taken after the move, because the offsets below are measured from the bytes that the object
    // keeps.
    const std::string_view all(words.m_bytes.constData(),
                               static_cast<std::size_t>(words.m_bytes.size()));
    // One entry per line at most: the vector is never moved while it fills.
    words.m_entries.reserve(static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) + 1);
    text::forEachLine(all, [&](std::string_view line, bool) {
        if (line.empty() || line.front() == '#')
            return true;
        const std::size_t firstTab = line.find('\t');
        if (firstTab == std::string_view::npos || firstTab == 0)
            return true;
        const std::string_view rest = line.substr(firstTab + 1);
        const std::size_t secondTab = rest.find('\t');
        // Only the code is trimmed; the word keeps its spaces. In "工\ta\t99" at the start of the
        // file, the word has offset 0 and size 3, and the code has offset 4 and size 1.
        const std::string_view codeField = text::trimmed(rest.substr(0, secondTab));
        if (codeField.empty())
            return true;
        qint64 weight = 0;
        if (secondTab != std::string_view::npos) {
            const std::string_view weightField = rest.substr(secondTab + 1);
            // The weight stays 0 when the field does not begin with a number or the number does
            // not fit. Reading stops at the first character that is not a digit, so "12\tx" gives
            // 12.
            std::from_chars(weightField.data(), weightField.data() + weightField.size(), weight);
        }
        words.m_entries.push_back(
            {packedKey(codeField), static_cast<qsizetype>(codeField.data() - all.data()),
             static_cast<qsizetype>(line.data() - all.data()), static_cast<int>(codeField.size()),
             static_cast<int>(firstTab), weight});
        return true;
    });
    // Equal codes and weights keep the file's order, which the text's offset is: an
    // in-place sort needs no buffer the size of half the table, as a stable one does.
    std::sort(words.m_entries.begin(), words.m_entries.end(),
              [&words](const Entry& a, const Entry& b) {
                  const int order = compareCodes(a.key, words.code(a), b.key, words.code(b));
                  if (order != 0)
                      return order < 0;
                  // Three words of one code with weights 5, 9 and 5 come out as the second, the
                  // first and the third.
                  if (a.weight != b.weight)
                      return a.weight > b.weight;
                  return a.textOffset < b.textOffset;
              });
    return words;
}

std::string_view WubiCodeWords::code(const Entry& e) const
{
    return {m_bytes.constData() + e.codeOffset, static_cast<std::size_t>(e.codeSize)};
}

QStringList WubiCodeWords::wordsFor(std::string_view wanted) const
{
    const quint64 key = packedKey(wanted);
    // Finds the first entry that is not before the wanted code; entries of equal code follow it
    // without a gap, best word first.
    const auto first = std::lower_bound(m_entries.begin(), m_entries.end(), wanted,
                                        [this, key](const Entry& e, std::string_view c) {
                                            return compareCodes(e.key, code(e), key, c) < 0;
                                        });
    QStringList words;
    for (auto it = first;
         it != m_entries.end() && compareCodes(it->key, code(*it), key, wanted) == 0; ++it)
        words.append(text::fromUtf8(std::string_view(m_bytes.constData() + it->textOffset,
                                                     static_cast<std::size_t>(it->textSize))));
    return words;
}

std::string_view WubiCodeWords::firstWordFor(std::string_view wanted) const
{
    const quint64 key = packedKey(wanted);
    const auto first = std::lower_bound(m_entries.begin(), m_entries.end(), wanted,
                                        [this, key](const Entry& e, std::string_view c) {
                                            return compareCodes(e.key, code(e), key, c) < 0;
                                        });
    // For a code the table lacks, the search stops at the next greater code or at the end, so the
    // match has to be checked.
    if (first == m_entries.end() || compareCodes(first->key, code(*first), key, wanted) != 0)
        return {};
    return {m_bytes.constData() + first->textOffset, static_cast<std::size_t>(first->textSize)};
}

} // namespace tovalune
