/*
 * Holds a table's lines end to end in one byte buffer, beside an array of offsets in which line i
 * runs from entry i to entry i + 1. Appending, replacing and removing all pass through splice,
 * which moves the bytes after the edit and shifts their offsets; keepOnly instead picks lines by
 * position and packs them together. Each change takes a new generation number, by which a holder
 * of derived data such as PhraseCounter sees that the lines are no longer those it knew. Positions
 * are not checked here, so callers must pass valid ones.
 */
#include "phrases/phrase_lines.h"

#include "base/large_buffer.h"
#include "base/unicode_text.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace tovalune {

namespace {

// Numbers are shared by all tables, so two tables with the same number hold the same lines: only
// copying passes a number on.
quint64 nextGeneration()
{
    // One thread changes the lines; the counter only has to differ from every earlier one.
    static quint64 last = 0;
    return ++last;
}

} // namespace

PhraseLines::PhraseLines(std::initializer_list<std::string_view> lines)
{
    for (std::string_view line : lines)
        append(line);
}

// Takes over the buffer; the spans say which parts of it are lines, and bytes outside them are
// dropped.
PhraseLines::PhraseLines(QByteArray bytes, std::vector<Span> spans)
    : m_bytes(std::move(bytes))
{
    bool inOrder = true;
    qsizetype end = 0;
    qsizetype total = 0;
    for (const Span& span : spans) {
        // Ascending spans that do not overlap can be packed in place, because the write position
        // never passes the span being read.
        inOrder = inOrder && span.offset >= end;
        end = span.offset + span.size;
        total += span.size;
    }
    detail::reserveLarge(m_offsets, spans.size() + 1);
    if (inOrder) {
        // The reading leaves out header lines and repeats: the lines kept move down over
        // them, in the buffer they were read into.
        char* data = m_bytes.data();
        // Spans {10, 5} and {20, 4} give the offsets 0, 5, 9 and a buffer of 9 bytes. A line may
        // overlap its own new place, hence memmove.
        qsizetype out = 0;
        for (const Span& span : spans) {
            if (span.offset != out)
                std::memmove(data + out, data + span.offset, static_cast<std::size_t>(span.size));
            m_offsets.push_back(out);
            out += span.size;
        }
        m_offsets.push_back(out);
        m_bytes.truncate(out);
        // Spare room up to a sixteenth of the text is left alone, as giving it back may mean
        // copying the whole buffer.
        if (m_bytes.capacity() - m_bytes.size() > m_bytes.size() / 16)
            m_bytes.squeeze();
    } else {
        // Spans out of order or overlapping could overwrite bytes still to be read, so these lines
        // go to a second buffer.
        QByteArray laidOut;
        laidOut.reserve(total);
        for (const Span& span : spans) {
            m_offsets.push_back(laidOut.size());
            laidOut.append(m_bytes.constData() + span.offset, span.size);
        }
        m_offsets.push_back(laidOut.size());
        m_bytes = std::move(laidOut);
    }
    m_generation = nextGeneration();
}

// The copy keeps the generation because its lines are the same; the first change to either table
// gives that one a new number.
PhraseLines::PhraseLines(const PhraseLines& other)
    : m_bytes(other.m_bytes)
    , m_generation(other.m_generation)
{
    detail::reserveLarge(m_offsets, other.m_offsets.size());
    m_offsets.assign(other.m_offsets.begin(), other.m_offsets.end());
}

PhraseLines& PhraseLines::operator=(const PhraseLines& other)
{
    // The copy is completed first and then moved in, so the old lines stay whole until it exists.
    if (this != &other)
        *this = PhraseLines(other);
    return *this;
}

QString PhraseLines::toQString(qsizetype i) const
{
    return text::fromUtf8((*this)[i]);
}

void PhraseLines::changed()
{
    m_generation = nextGeneration();
}

// Puts lineCount lines in place of the count lines from first on. lineEnds holds where each new
// line ends, measured from the start of data. It must not point into m_offsets, which is resized
// before the ends are read.
void PhraseLines::splice(qsizetype first, qsizetype count, const char* data, qsizetype size,
                         const qsizetype* lineEnds, qsizetype lineCount)
{
    // Bytes that lie in this buffer are copied first: moving the lines would move them.
    std::string own;
    if (size > 0 && data >= m_bytes.constData() && data < m_bytes.constData() + m_bytes.size()) {
        own.assign(data, static_cast<std::size_t>(size));
        data = own.data();
    }
    // An empty table may have no offsets at all; the leading 0 gives the first line a start.
    if (m_offsets.empty())
        m_offsets.push_back(0);
    const auto at = [this](qsizetype i) -> qsizetype& {
        return m_offsets[static_cast<std::size_t>(i)];
    };
    const qsizetype from = at(first);
    const qsizetype to = at(first + count);
    const qsizetype oldSize = m_bytes.size();
    // Replacing the middle of three 3-byte lines with one of 5 bytes gives from 3, to 6 and delta
    // 2: the last line moves from 6 to 8, and the offsets 0, 3, 6, 9 become 0, 3, 8, 11.
    const qsizetype delta = size - (to - from);
    if (delta > 0) {
        m_bytes.resize(oldSize + delta);
        char* bytes = m_bytes.data();
        // The tail has to move before the new bytes go in, since they reach past the old end and
        // would overwrite it.
        std::memmove(bytes + to + delta, bytes + to, static_cast<std::size_t>(oldSize - to));
        if (size > 0)
            std::memcpy(bytes + from, data, static_cast<std::size_t>(size));
    } else if (size > 0 || delta < 0) {
        char* bytes = m_bytes.data();
        // Here the new bytes fit in the space of the old lines, so they can be written before the
        // tail closes up.
        if (size > 0)
            std::memcpy(bytes + from, data, static_cast<std::size_t>(size));
        if (delta < 0) {
            std::memmove(bytes + from + size, bytes + to, static_cast<std::size_t>(oldSize - to));
            m_bytes.truncate(oldSize + delta);
        }
    }

    // The ends of the lines put in take the place of the ends of the lines they replace.
    const auto ends = m_offsets.begin() + first + 1;
    // The iterator taken above serves only the erasing branch: inserting may move the array and
    // leave it dangling.
    if (lineCount > count) {
        detail::reserveMore(m_offsets, static_cast<std::size_t>(lineCount - count));
        m_offsets.insert(m_offsets.begin() + first + 1 + count,
                         static_cast<std::size_t>(lineCount - count), 0);
    } else if (lineCount < count) {
        m_offsets.erase(ends, ends + (count - lineCount));
    }
    for (qsizetype k = 0; k < lineCount; ++k)
        at(first + 1 + k) = from + lineEnds[k];
    if (delta != 0) {
        // Lines after the edit keep their sizes, so their ends all shift by the same amount.
        for (auto later = m_offsets.begin() + first + 1 + lineCount; later != m_offsets.end();
             ++later)
            *later += delta;
    }
    // A lone 0 means that no line is left; the table goes back to the form without offsets.
    if (m_offsets.size() == 1)
        m_offsets.clear();
    changed();
}

// The line is stored as given: no line end is added, and an LF inside does not split it.
void PhraseLines::append(std::string_view line)
{
    const auto size = static_cast<qsizetype>(line.size());
    splice(this->size(), 0, line.data(), size, &size, 1);
}

void PhraseLines::replace(qsizetype i, std::string_view line)
{
    const auto size = static_cast<qsizetype>(line.size());
    splice(i, 1, line.data(), size, &size, 1);
}

void PhraseLines::removeAt(qsizetype i)
{
    // For an empty line no byte moves and only its offset goes.
    splice(i, 1, nullptr, 0, nullptr, 0);
}

void PhraseLines::clear()
{
    m_bytes.clear();
    m_offsets.clear();
    changed();
}

PhraseLines PhraseLines::slice(qsizetype first, qsizetype count) const
{
    PhraseLines part;
    if (count <= 0)
        return part;
    const qsizetype from = m_offsets[static_cast<std::size_t>(first)];
    const qsizetype to = m_offsets[static_cast<std::size_t>(first + count)];
    part.m_bytes = QByteArray(m_bytes.constData() + from, to - from);
    part.m_offsets.reserve(static_cast<std::size_t>(count) + 1);
    for (qsizetype i = first; i <= first + count; ++i)
        part.m_offsets.push_back(m_offsets[static_cast<std::size_t>(i)] - from);
    part.changed();
    return part;
}

void PhraseLines::replaceRange(qsizetype first, qsizetype count, const PhraseLines& lines)
{
    // splice guards against bytes from its own buffer but not against line ends from its own
    // offsets, so a table put into itself is copied first.
    if (&lines == this) {
        const PhraseLines copy = lines;
        return replaceRange(first, count, copy);
    }
    splice(first, count, lines.m_bytes.constData(), lines.m_bytes.size(),
           lines.m_offsets.empty() ? nullptr : lines.m_offsets.data() + 1, lines.size());
}

void PhraseLines::keepOnly(const std::vector<qsizetype>& positions)
{
    // The clean-ups keep lines in their order: the kept ones then move down in place, and
    // a table of a million lines needs no second buffer.
    bool inOrder = true;
    // Strictly ascending is required: a repeated position needs its line twice and takes the
    // branch with a second buffer.
    for (std::size_t k = 1; k < positions.size() && inOrder; ++k)
        inOrder = positions[k] > positions[k - 1];
    // Handled apart because an empty table may have no offset entry for the code below to write
    // to.
    if (positions.empty()) {
        clear();
        return;
    }
    if (inOrder) {
        char* bytes = m_bytes.data();
        qsizetype out = 0;
        for (std::size_t k = 0; k < positions.size(); ++k) {
            const auto position = static_cast<std::size_t>(positions[k]);
            const qsizetype from = m_offsets[position];
            const qsizetype size = m_offsets[position + 1] - from;
            if (from != out)
                std::memmove(bytes + out, bytes + from, static_cast<std::size_t>(size));
            m_offsets[k] = out;
            out += size;
        }
        m_offsets[positions.size()] = out;
        m_offsets.resize(positions.size() + 1);
        m_bytes.truncate(out);
    } else {
        QByteArray bytes;
        std::vector<qsizetype> offsets;
        detail::reserveLarge(offsets, positions.size() + 1);
        qsizetype total = 0;
        // Summing the sizes first lets the buffer be reserved once, so it does not move while
        // lines are appended.
        for (qsizetype position : positions)
            total += static_cast<qsizetype>((*this)[position].size());
        bytes.reserve(total);
        detail::preferLargePages(bytes.data(), static_cast<std::size_t>(bytes.capacity()));
        for (qsizetype position : positions) {
            offsets.push_back(bytes.size());
            const std::string_view line = (*this)[position];
            bytes.append(line.data(), static_cast<qsizetype>(line.size()));
        }
        offsets.push_back(bytes.size());
        // The old buffer is given up only now, since the loop above still read its lines from it.
        m_bytes = std::move(bytes);
        m_offsets = std::move(offsets);
    }
    changed();
}

std::vector<std::string> PhraseLines::toStdStrings() const
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(size()));
    for (qsizetype i = 0; i < size(); ++i)
        lines.emplace_back((*this)[i]);
    return lines;
}

// Compares the texts only: tables built separately can be equal while their generations differ.
bool operator==(const PhraseLines& a, const PhraseLines& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

qsizetype positionAfterRebuild(qsizetype oldPosition, const std::vector<qsizetype>& positions)
{
    const auto found = std::find(positions.begin(), positions.end(), oldPosition);
    return found == positions.end() ? -1 : static_cast<qsizetype>(found - positions.begin());
}

std::vector<qsizetype> positionsOfLines(const PhraseLines& table,
                                        const std::vector<std::string>& lines)
{
    // The set holds views into the strings of `lines`, and a text listed twice is sought once.
    std::unordered_set<std::string_view> wanted(lines.begin(), lines.end());
    std::vector<qsizetype> positions;
    for (qsizetype i = 0; i < table.size() && !wanted.empty(); ++i) {
        // Erasing a found text makes only its first place in the table count and lets the loop
        // stop early. The result follows table order, and texts not found leave no entry.
        if (wanted.erase(table[i]) > 0)
            positions.push_back(i);
    }
    return positions;
}

} // namespace tovalune
