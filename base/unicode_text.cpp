/*
 * Walks text one code point at a time, as UTF-8 bytes or UTF-16 units, to trim, split, count and
 * cut it. The UTF-16 functions that need code points share the public nextCodePoint, which moves
 * an index its caller owns; the UTF-8 trim has two local decoders, one for each direction. What
 * counts as whitespace is decided by isWhitespace alone. Trimmed text and pieces are views into
 * the caller's string, which must outlive them.
 */
#include "base/unicode_text.h"

namespace tovalune::text {

namespace {

// Decodes the code point that ends just before `end` in valid UTF-8 and returns where it
// starts.
std::size_t previousCodePoint(std::string_view s, std::size_t end, char32_t& cp)
{
    // `end` must be above 0, or the unsigned subtraction wraps. The loop steps back over
    // continuation bytes (10xxxxxx) to the lead byte.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
        --start;
    const auto lead = static_cast<unsigned char>(s[start]);
    const std::size_t length = end - start;
    if (length == 1) {
        cp = lead;
    } else {
        // The mask keeps the lead byte's payload bits: for E3 80 80 the length is 3, 0xFF >> 4 is
        // 0x0F and cp starts as 3; two shifts by 6 make it U+3000.
        cp = lead & (0xFF >> (length + 1));
        for (std::size_t i = start + 1; i < end; ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    return start;
}

std::size_t nextCodePoint(std::string_view s, std::size_t start, char32_t& cp)
{
    const auto lead = static_cast<unsigned char>(s[start]);
    std::size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    // A sequence cut off by the end of the text is shortened, so neither the loop nor the returned
    // position passes the end.
    if (start + length > s.size())
        length = s.size() - start;
    if (length == 1) {
        cp = lead;
    } else {
        cp = lead & (0xFF >> (length + 1));
        for (std::size_t i = start + 1; i < start + length; ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    return start + length;
}

} // namespace

QStringView trimmed(QStringView s)
{
    qsizetype begin = 0;
    while (begin < s.size()) {
        qsizetype next = begin;
        // Reads through a copy of the index, so that `begin` moves only past whitespace.
        if (!isWhitespace(nextCodePoint(s, next)))
            break;
        begin = next;
    }
    qsizetype end = s.size();
    while (end > begin) {
        qsizetype start = end - 1;
        // Steps back over a whole surrogate pair, so that its low half is not tested as a
        // character of its own.
        if (start > begin && s[start].isLowSurrogate() && s[start - 1].isHighSurrogate())
            --start;
        qsizetype probe = start;
        if (!isWhitespace(nextCodePoint(s, probe)))
            break;
        end = start;
    }
    return s.sliced(begin, end - begin);
}

std::string_view trimmed(std::string_view s)
{
    std::size_t begin = 0;
    while (begin < s.size()) {
        // ASCII fast path: most lines start and end with plain characters or a newline.
        const auto byte = static_cast<unsigned char>(s[begin]);
        // In UTF-8 a byte below 0x80 is a whole code point, so it needs no decoding, from either
        // end.
        if (byte < 0x80) {
            if (!isWhitespace(byte))
                break;
            ++begin;
            continue;
        }
        char32_t cp = 0;
        const std::size_t next = nextCodePoint(s, begin, cp);
        if (!isWhitespace(cp))
            break;
        begin = next;
    }
    std::size_t end = s.size();
    while (end > begin) {
        const auto byte = static_cast<unsigned char>(s[end - 1]);
        if (byte < 0x80) {
            if (!isWhitespace(byte))
                break;
            --end;
            continue;
        }
        char32_t cp = 0;
        const std::size_t start = previousCodePoint(s, end, cp);
        if (!isWhitespace(cp))
            break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

QList<QStringView> splitAtWhitespace(QStringView s)
{
    QList<QStringView> pieces;
    // -1 means that no piece is open. In "a  b" the first space closes the piece at 0, the second
    // finds none open and adds nothing, and "b" is added after the loop.
    qsizetype pieceStart = -1;
    for (qsizetype i = 0; i < s.size();) {
        // nextCodePoint moves `i`, so the position before it is kept as the place to cut.
        const qsizetype at = i;
        const bool space = isWhitespace(nextCodePoint(s, i));
        if (space && pieceStart >= 0) {
            pieces.append(s.sliced(pieceStart, at - pieceStart));
            pieceStart = -1;
        } else if (!space && pieceStart < 0) {
            pieceStart = at;
        }
    }
    if (pieceStart >= 0)
        pieces.append(s.sliced(pieceStart));
    return pieces;
}

QList<QStringView> splitAtTab(QStringView s)
{
    QList<QStringView> fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\t') {
            fields.append(s.sliced(start, i - start));
            start = i + 1;
        }
    }
    // The rest after the last TAB is a field even when empty: "a\t" gives "a" and "".
    fields.append(s.sliced(start));
    return fields;
}

std::vector<std::string_view> splitAtTab(std::string_view s)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // After a TAB at the very end `start` equals the size, which find and substr both accept.
    for (std::size_t tab = s.find('\t'); tab != std::string_view::npos; tab = s.find('\t', start)) {
        fields.push_back(s.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(s.substr(start));
    return fields;
}

qsizetype codePointCount(QStringView s)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < s.size(); ++count)
        nextCodePoint(s, i);
    return count;
}

char32_t nextCodePoint(QStringView s, qsizetype& i)
{
    const QChar first = s[i++];
    // `i` must be inside the text on entry. D83D DE00 gives U+1F600 and moves `i` by two; a high
    // surrogate without its partner moves it by one.
    if (first.isHighSurrogate() && i < s.size() && s[i].isLowSurrogate())
        return QChar::surrogateToUcs4(first, s[i++]);
    return first.unicode();
}

QStringView leadingCodePoints(QStringView s, qsizetype count)
{
    qsizetype end = 0;
    // Cuts only between code points, so a surrogate pair is never halved; a count of 0 or less
    // gives an empty view.
    for (qsizetype taken = 0; taken < count && end < s.size(); ++taken)
        nextCodePoint(s, end);
    return s.first(end);
}

} // namespace tovalune::text
