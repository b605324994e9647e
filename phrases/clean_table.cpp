#include "phrases/clean_table.h"

#include "base/unicode_text.h"
#include "phrases/key_index.h"

#include <algorithm>

namespace tovalune {

namespace {

constexpr std::uint32_t kRemoved = ~std::uint32_t(0);
// Rows stored plus one stay below kRemoved.
constexpr qsizetype kMostRows = 0xFFFFFFF0;

std::size_t homeOf(std::uint64_t hash, std::size_t count)
{
    return static_cast<std::size_t>(((hash & 0xFFFFFFFFull) * count) >> 32);
}

// A line whose rendering is itself with CR before its one LF, at its end.
bool splices(std::string_view line)
{
    return line.ends_with('\n') && line.find('\n') == line.size() - 1;
}

} // namespace

qsizetype OneLineCleanup::positionAfter(qsizetype oldPosition) const
{
    if (!dropped)
        return oldPosition;
    if (oldPosition == *dropped)
        return replaced ? *replaced : -1;
    if (replaced && oldPosition == *replaced)
        return -1;
    return oldPosition > *dropped ? oldPosition - 1 : oldPosition;
}

CleanTable::CleanTable(const PhraseLines& lines, CleanupMode mode, QByteArray rendering)
    : m_mode(mode)
    , m_rendering(std::move(rendering))
    , m_lineCount(lines.size())
{
}

void CleanTable::index(const PhraseLines& lines)
{
    // Built at the first change rather than with the save, which Organize and merges end
    // with: a table they leave is often saved again whole.
    if (m_indexed)
        return;
    m_indexed = true;
    Q_ASSERT(lines.size() == m_lineCount);
    qsizetype lineBytes = 0;
    for (qsizetype i = 0; i < lines.size() && m_canSplice; ++i) {
        m_canSplice = splices(lines[i]);
        lineBytes += static_cast<qsizetype>(lines[i].size()) + 1;
    }
    m_headerBytes = m_rendering.size() - lineBytes;
    if (!m_canSplice || m_headerBytes < 0) {
        m_canSplice = false;
        m_rendering.clear();
    }
    if (lines.size() > kMostRows)
        return;
    m_slots.assign(static_cast<std::size_t>(std::max<qsizetype>(64, (lines.size() + 1024) * 3 / 2)),
                   0);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const std::optional<std::string_view> key = keyOf(lines[i]))
            insert(detail::hashKey(*key), i);
    }
}

std::optional<std::string_view> CleanTable::keyOf(std::string_view line) const
{
    const std::optional<PhraseFields> fields = keptFields(line, m_mode);
    if (!fields)
        return std::nullopt;
    if (m_mode == CleanupMode::OnePerCode)
        return fields->code;
    // "text\tcode", the start of the trimmed line, names the entry as Rime keys it.
    return std::string_view(fields->text.data(),
                            static_cast<std::size_t>(fields->code.data() - fields->text.data()) +
                                fields->code.size());
}

std::optional<qsizetype> CleanTable::find(const PhraseLines& lines, std::string_view key,
                                          std::uint64_t hash, qsizetype except) const
{
    const std::size_t count = m_slots.size();
    for (std::size_t at = homeOf(hash, count);; at = at + 1 == count ? 0 : at + 1) {
        const std::uint32_t slot = m_slots[at];
        if (slot == 0)
            return std::nullopt;
        if (slot == kRemoved)
            continue;
        const auto row = static_cast<qsizetype>(slot) - 1;
        if (row != except && row < lines.size() && keyOf(lines[row]) == key)
            return row;
    }
}

bool CleanTable::insert(std::uint64_t hash, qsizetype row)
{
    // Removed keys keep their slots: past two thirds the walks grow long, and a save
    // cleans the whole table up again, which builds a new index.
    if (m_slots.empty() || row >= kMostRows || (m_used + 1) * 3 > m_slots.size() * 2)
        return false;
    const std::size_t count = m_slots.size();
    for (std::size_t at = homeOf(hash, count);; at = at + 1 == count ? 0 : at + 1) {
        if (m_slots[at] == 0) {
            m_slots[at] = static_cast<std::uint32_t>(row + 1);
            ++m_used;
            return true;
        }
    }
}

void CleanTable::setRow(std::uint64_t hash, qsizetype from, qsizetype to)
{
    const auto was = static_cast<std::uint32_t>(from + 1);
    const std::size_t count = m_slots.size();
    for (std::size_t at = homeOf(hash, count);; at = at + 1 == count ? 0 : at + 1) {
        if (m_slots[at] == 0)
            return;
        if (m_slots[at] == was) {
            m_slots[at] = to < 0 ? kRemoved : static_cast<std::uint32_t>(to + 1);
            return;
        }
    }
}

void CleanTable::erase(std::uint64_t hash, qsizetype row)
{
    setRow(hash, row, -1);
}

void CleanTable::closeGap(qsizetype row)
{
    const auto gap = static_cast<std::uint32_t>(row + 1);
    for (std::uint32_t& slot : m_slots) {
        if (slot != kRemoved && slot > gap)
            --slot;
    }
}

void CleanTable::openGap(qsizetype row)
{
    const auto gap = static_cast<std::uint32_t>(row + 1);
    for (std::uint32_t& slot : m_slots) {
        if (slot != kRemoved && slot >= gap)
            ++slot;
    }
}

qsizetype CleanTable::renderedOffset(const PhraseLines& lines, qsizetype row) const
{
    qsizetype offset = m_headerBytes;
    for (qsizetype i = 0; i < row; ++i)
        offset += static_cast<qsizetype>(lines[i].size()) + 1;
    return offset;
}

void CleanTable::renderRemove(const PhraseLines& lines, qsizetype row)
{
    if (m_canSplice)
        m_rendering.remove(renderedOffset(lines, row),
                           static_cast<qsizetype>(lines[row].size()) + 1);
}

void CleanTable::renderReplace(const PhraseLines& lines, qsizetype row, qsizetype oldSize,
                               std::string_view line)
{
    if (!m_canSplice)
        return;
    if (!splices(line)) {
        m_canSplice = false;
        m_rendering.clear();
        return;
    }
    QByteArray rendered(line.data(), static_cast<qsizetype>(line.size()) - 1);
    rendered.append("\r\n", 2);
    if (oldSize < 0 && row + 1 == lines.size())
        m_rendering.append(rendered);
    else if (oldSize < 0)
        m_rendering.insert(renderedOffset(lines, row), rendered);
    else
        m_rendering.replace(renderedOffset(lines, row), oldSize + 1, rendered);
}

bool CleanTable::beforeRemove(const PhraseLines& lines, qsizetype row)
{
    if (m_pending)
        return false;
    index(lines);
    if (m_slots.empty())
        return false;
    // What is left of a clean table is clean.
    const std::string_view line = lines[row];
    if (const std::optional<std::string_view> key = keyOf(line))
        erase(detail::hashKey(*key), row);
    closeGap(row);
    renderRemove(lines, row);
    return true;
}

bool CleanTable::beforeReplace(const PhraseLines& lines, qsizetype row)
{
    if (m_pending)
        return false;
    index(lines);
    if (m_slots.empty())
        return false;
    m_pending = Pending{row, std::string(lines[row])};
    return true;
}

bool CleanTable::beforeAppend(const PhraseLines& lines)
{
    if (m_pending)
        return false;
    index(lines);
    if (m_slots.empty())
        return false;
    m_pending = Pending{lines.size(), std::nullopt};
    return true;
}

bool CleanTable::beforeInsert(const PhraseLines& lines, qsizetype row)
{
    if (row == lines.size())
        return beforeAppend(lines);
    if (m_pending)
        return false;
    index(lines);
    if (m_slots.empty())
        return false;
    openGap(row);
    m_pending = Pending{row, std::nullopt};
    return true;
}

bool CleanTable::keepsEveryLine(const PhraseLines& lines) const
{
    if (!m_pending)
        return true;
    const std::string_view line = lines[m_pending->row];
    const std::optional<std::string_view> key = keyOf(line);
    if (!key)
        return m_mode == CleanupMode::KeepAllEntries && isCommentLine(line);
    // The changed row is passed over: the index may still name it for its old line.
    return !find(lines, *key, detail::hashKey(*key), m_pending->row);
}

std::optional<OneLineCleanup> CleanTable::cleanUp(PhraseLines& lines)
{
    if (!m_pending)
        return OneLineCleanup{};
    const Pending pending = *std::exchange(m_pending, std::nullopt);
    const qsizetype row = pending.row;
    // The table as it was: the old line's key leaves the index, the rendering takes the
    // new line, and the clean-up below goes on from there.
    if (pending.oldLine) {
        if (const std::optional<std::string_view> key = keyOf(*pending.oldLine))
            erase(detail::hashKey(*key), row);
    }
    renderReplace(lines, row,
                  pending.oldLine ? static_cast<qsizetype>(pending.oldLine->size()) : -1,
                  lines[row]);

    OneLineCleanup cleanup;
    const std::string line(lines[row]);
    const std::optional<std::string_view> key = keyOf(line);
    if (!key) {
        // Blank and unreadable lines go; keeping every entry keeps comments in place.
        if (m_mode == CleanupMode::KeepAllEntries && isCommentLine(line))
            return cleanup;
        cleanup.dropped = row;
        cleanup.droppedLine = line;
    } else {
        const std::uint64_t hash = detail::hashKey(*key);
        const std::optional<qsizetype> other = find(lines, *key, hash, row);
        if (!other) {
            if (!insert(hash, row))
                return std::nullopt;
            return cleanup;
        }
        if (*other < row) {
            // The changed line is the last of its key: it stands where the other stood.
            cleanup.dropped = row;
            cleanup.replaced = *other;
            cleanup.droppedLine = line;
            cleanup.replacedLine = lines[*other];
            renderReplace(lines, *other, static_cast<qsizetype>(lines[*other].size()), line);
            lines.replace(*other, line);
        } else {
            // The other line is the last of the key: it takes the changed line's place.
            const std::string last(lines[*other]);
            cleanup.dropped = *other;
            cleanup.replaced = row;
            cleanup.droppedLine = last;
            cleanup.replacedLine = line;
            setRow(hash, *other, row);
            renderReplace(lines, row, static_cast<qsizetype>(line.size()), last);
            lines.replace(row, last);
        }
    }
    renderRemove(lines, *cleanup.dropped);
    closeGap(*cleanup.dropped);
    lines.removeAt(*cleanup.dropped);
    return cleanup;
}

} // namespace tovalune
