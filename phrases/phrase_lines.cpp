#include "phrases/phrase_lines.h"

#include "base/large_buffer.h"
#include "base/unicode_text.h"

#include <algorithm>
#include <unordered_set>

namespace tovalune {

namespace {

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

PhraseLines::PhraseLines(QByteArray bytes, std::vector<Span> spans)
    : m_bytes(std::move(bytes))
    , m_spans(std::move(spans))
{
    for (const Span& span : m_spans)
        m_liveBytes += span.size;
    m_generation = nextGeneration();
}

PhraseLines::PhraseLines(const PhraseLines& other)
    : m_bytes(other.m_bytes)
    , m_liveBytes(other.m_liveBytes)
    , m_generation(other.m_generation)
{
    detail::reserveLarge(m_spans, other.m_spans.size());
    m_spans.assign(other.m_spans.begin(), other.m_spans.end());
}

PhraseLines& PhraseLines::operator=(const PhraseLines& other)
{
    if (this != &other)
        *this = PhraseLines(other);
    return *this;
}

QString PhraseLines::toQString(qsizetype i) const
{
    return text::fromUtf8((*this)[i]);
}

void PhraseLines::append(std::string_view line)
{
    const qsizetype size = static_cast<qsizetype>(line.size());
    detail::reserveMore(m_spans, 1);
    m_spans.push_back({m_bytes.size(), size});
    m_bytes.append(line.data(), size);
    m_liveBytes += size;
    m_generation = nextGeneration();
}

void PhraseLines::replace(qsizetype i, std::string_view line)
{
    Span& span = m_spans[static_cast<std::size_t>(i)];
    m_liveBytes -= span.size;
    span = {m_bytes.size(), static_cast<qsizetype>(line.size())};
    m_bytes.append(line.data(), span.size);
    m_liveBytes += span.size;
    m_generation = nextGeneration();
    compactIfWasteful();
}

void PhraseLines::removeAt(qsizetype i)
{
    m_liveBytes -= m_spans[static_cast<std::size_t>(i)].size;
    m_spans.erase(m_spans.begin() + i);
    m_generation = nextGeneration();
    compactIfWasteful();
}

void PhraseLines::clear()
{
    m_bytes.clear();
    m_spans.clear();
    m_liveBytes = 0;
    m_generation = nextGeneration();
}

PhraseLines PhraseLines::slice(qsizetype first, qsizetype count) const
{
    qsizetype bytes = 0;
    for (qsizetype i = first; i < first + count; ++i)
        bytes += m_spans[static_cast<std::size_t>(i)].size;
    PhraseLines part;
    part.m_bytes.reserve(bytes);
    part.m_spans.reserve(static_cast<std::size_t>(count));
    for (qsizetype i = first; i < first + count; ++i)
        part.append((*this)[i]);
    return part;
}

void PhraseLines::replaceRange(qsizetype first, qsizetype count, const PhraseLines& lines)
{
    for (qsizetype i = first; i < first + count; ++i)
        m_liveBytes -= m_spans[static_cast<std::size_t>(i)].size;
    std::vector<Span> added;
    added.reserve(static_cast<std::size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        added.push_back({m_bytes.size(), static_cast<qsizetype>(line.size())});
        m_bytes.append(line.data(), static_cast<qsizetype>(line.size()));
        m_liveBytes += static_cast<qsizetype>(line.size());
    }
    const auto from = m_spans.begin() + first;
    m_spans.insert(m_spans.erase(from, from + count), added.begin(), added.end());
    m_generation = nextGeneration();
    compactIfWasteful();
}

void PhraseLines::keepOnly(const std::vector<qsizetype>& positions)
{
    // The clean-ups keep each line at or before where it stood, so the kept spans can
    // move down in place: a table of a million lines then needs no second array.
    bool inPlace = true;
    for (std::size_t k = 0; k < positions.size() && inPlace; ++k)
        inPlace = positions[k] >= static_cast<qsizetype>(k);
    qsizetype liveBytes = 0;
    if (inPlace) {
        for (std::size_t k = 0; k < positions.size(); ++k) {
            m_spans[k] = m_spans[static_cast<std::size_t>(positions[k])];
            liveBytes += m_spans[k].size;
        }
        m_spans.resize(positions.size());
    } else {
        std::vector<Span> kept;
        detail::reserveLarge(kept, positions.size());
        for (qsizetype position : positions) {
            kept.push_back(m_spans[static_cast<std::size_t>(position)]);
            liveBytes += kept.back().size;
        }
        m_spans = std::move(kept);
    }
    m_liveBytes = liveBytes;
    m_generation = nextGeneration();
    compactIfWasteful();
}

std::vector<std::string> PhraseLines::toStdStrings() const
{
    std::vector<std::string> lines;
    lines.reserve(m_spans.size());
    for (qsizetype i = 0; i < size(); ++i)
        lines.emplace_back((*this)[i]);
    return lines;
}

void PhraseLines::compactIfWasteful()
{
    // Replaced and removed lines leave their bytes behind; copy the live ones once the
    // waste outweighs them, so memory stays proportional to the table.
    const qsizetype waste = m_bytes.size() - m_liveBytes;
    if (waste < 64 * 1024 || waste < m_liveBytes)
        return;
    QByteArray bytes;
    bytes.reserve(m_liveBytes);
    detail::preferLargePages(bytes.data(), static_cast<std::size_t>(bytes.capacity()));
    for (Span& span : m_spans) {
        const qsizetype offset = bytes.size();
        bytes.append(m_bytes.constData() + span.offset, span.size);
        span.offset = offset;
    }
    m_bytes = std::move(bytes);
}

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
    std::unordered_set<std::string_view> wanted(lines.begin(), lines.end());
    std::vector<qsizetype> positions;
    for (qsizetype i = 0; i < table.size() && !wanted.empty(); ++i) {
        if (wanted.erase(table[i]) > 0)
            positions.push_back(i);
    }
    return positions;
}

} // namespace tovalune
