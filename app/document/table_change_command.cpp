#include "app/document/table_change_command.h"

#include "base/atomic_file.h"
#include "phrases/phrase_file.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace tovalune {

std::shared_ptr<FileImage> FileImage::ofTable(PhraseLines lines)
{
    auto image = std::make_shared<FileImage>();
    image->lines = std::move(lines);
    return image;
}

std::shared_ptr<FileImage> FileImage::ofFile(QString path)
{
    auto image = std::make_shared<FileImage>();
    image->isRaw = true;
    image->pendingPath = std::move(path);
    return image;
}

void FileImage::capture() const
{
    if (!isRaw || m_captured)
        return;
    m_captured = true;
    try {
        m_bytes = readWholeFile(pendingPath);
    } catch (const std::exception&) {
        m_captured = false;
    }
}

void FileImage::takeCaptured(std::optional<QByteArray> bytes) const
{
    if (!isRaw || m_captured || !bytes)
        return;
    m_bytes = std::move(*bytes);
    m_captured = true;
}

bool FileImage::isKnown() const
{
    return !isRaw || m_captured;
}

QByteArray FileImage::render(const QStringList& header) const
{
    return isRaw ? m_bytes : renderPhraseFile(header, lines);
}

namespace {

// Lines of a table whose neighbours changed are looked at around them up to this many;
// farther apart in a larger table, a step keeps the edits themselves.
constexpr qsizetype kMostLinesAround = 4096;

void addWeight(TableChange& change)
{
    for (const PhraseLines* lines : {&change.before, &change.after}) {
        for (qsizetype i = 0; i < lines->size(); ++i)
            change.weightBytes += static_cast<qsizetype>((*lines)[i].size());
        change.weightBytes += lines->size() * qsizetype(sizeof(PhraseLines::Span));
    }
    for (const LineEdit& edit : change.edits) {
        change.weightBytes += qsizetype(sizeof(LineEdit));
        for (const std::optional<std::string>* line : {&edit.oldLine, &edit.newLine})
            change.weightBytes += *line ? static_cast<qsizetype>((*line)->size()) : 0;
    }
}

// The change from `oldPart` to `newPart`, which stand at `offset` of tables of
// `wholeLines` lines together (both tables whole when `offset` is 0 and their sizes are
// `wholeLines`).
std::shared_ptr<TableChange> changeWithin(const PhraseLines& oldPart, const PhraseLines& newPart,
                                          bool saved, qsizetype offset, qsizetype wholeLines)
{
    const qsizetype shorter = std::min(oldPart.size(), newPart.size());
    qsizetype first = 0;
    while (first < shorter && oldPart[first] == newPart[first])
        ++first;
    if (first == shorter && oldPart.size() == newPart.size())
        return nullptr;
    qsizetype same = 0;
    while (same < shorter - first &&
           oldPart[oldPart.size() - 1 - same] == newPart[newPart.size() - 1 - same])
        ++same;
    auto change = std::make_shared<TableChange>();
    change->saved = saved;
    change->first = offset + first;
    const qsizetype changedLines = oldPart.size() + newPart.size() - 2 * (first + same);
    if (changedLines > wholeLines / 2) {
        // Most of the table changed (Organize, a merge whose entries replace lines all
        // through it): the step keeps both tables, which share their bytes with the table
        // shown and the one before, rather than copying most of them.
        Q_ASSERT(offset == 0 && oldPart.size() + newPart.size() == wholeLines);
        change->first = 0;
        change->before = oldPart;
        change->after = newPart;
    } else {
        change->before = oldPart.slice(first, oldPart.size() - same - first);
        change->after = newPart.slice(first, newPart.size() - same - first);
    }
    addWeight(*change);
    return change;
}

void applyLineEdit(PhraseLines& lines, qsizetype row, const std::optional<std::string>& from,
                   const std::optional<std::string>& to)
{
    if (from && to)
        lines.replace(row, *to);
    else if (from)
        lines.removeAt(row);
    else if (to)
        lines.replaceRange(row, 0, PhraseLines{std::string_view(*to)});
}

} // namespace

void applyLineEdits(PhraseLines& lines, const std::vector<LineEdit>& edits, bool undo)
{
    if (undo) {
        for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
            applyLineEdit(lines, edit->row, edit->newLine, edit->oldLine);
    } else {
        for (const LineEdit& edit : edits)
            applyLineEdit(lines, edit.row, edit.oldLine, edit.newLine);
    }
}

std::shared_ptr<TableChange> TableChange::between(const PhraseLines& oldTable,
                                                  const PhraseLines& newTable, bool saved)
{
    return changeWithin(oldTable, newTable, saved, 0, oldTable.size() + newTable.size());
}

std::shared_ptr<TableChange> TableChange::ofEdits(const std::vector<LineEdit>& edits,
                                                  qsizetype oldSize, const PhraseLines& newTable,
                                                  bool saved)
{
    if (edits.empty())
        return nullptr;
    // The rows the edits touched lie between the `low` first lines and the `tail` last
    // lines, which stayed as they were.
    qsizetype size = oldSize;
    qsizetype low = size;
    qsizetype tail = size;
    for (const LineEdit& edit : edits) {
        const qsizetype taken = edit.oldLine ? 1 : 0;
        low = std::min(low, edit.row);
        tail = std::min(tail, size - edit.row - taken);
        size += (edit.newLine ? 1 : 0) - taken;
    }
    Q_ASSERT(size == newTable.size());
    const qsizetype wholeLines = oldSize + newTable.size();
    const qsizetype oldCount = oldSize - tail - low;
    const qsizetype newCount = newTable.size() - tail - low;
    if (wholeLines <= 2 * kMostLinesAround) {
        // A small table: compared whole, as any other change is.
        PhraseLines oldTable = newTable;
        applyLineEdits(oldTable, edits, true);
        return between(oldTable, newTable, saved);
    }
    if (oldCount + newCount <= kMostLinesAround) {
        // The lines around the edits, before and after them; the rest of the table is the
        // same on both sides. The whole-table case of changeWithin() cannot arise here:
        // fewer lines changed than half the tables.
        PhraseLines newPart = newTable.slice(low, newCount);
        PhraseLines oldPart = newPart;
        std::vector<LineEdit> shifted = edits;
        for (LineEdit& edit : shifted)
            edit.row -= low;
        applyLineEdits(oldPart, shifted, true);
        return changeWithin(oldPart, newPart, saved, low, wholeLines);
    }
    auto change = std::make_shared<TableChange>();
    change->saved = saved;
    change->first = low;
    change->edits = edits;
    addWeight(*change);
    return change;
}

qsizetype TableChange::changedLines() const
{
    std::unordered_map<std::string_view, qsizetype> balance;
    for (qsizetype i = 0; i < before.size(); ++i)
        ++balance[before[i]];
    for (qsizetype i = 0; i < after.size(); ++i)
        --balance[after[i]];
    // An edit's new line that a later edit replaces cancels out as it should.
    qsizetype oldLines = 0;
    qsizetype newLines = 0;
    for (const LineEdit& edit : edits) {
        if (edit.oldLine) {
            ++balance[*edit.oldLine];
            ++oldLines;
        }
        if (edit.newLine) {
            --balance[*edit.newLine];
            ++newLines;
        }
    }
    qsizetype takenOut = 0;
    qsizetype putIn = 0;
    for (const auto& [line, count] : balance)
        (count > 0 ? takenOut : putIn) += count > 0 ? count : -count;
    const qsizetype changed = std::max(takenOut, putIn);
    if (changed > 0)
        return changed;
    return edits.empty() ? std::max(before.size(), after.size()) : std::max(oldLines, newLines);
}

TableChangeCommand::TableChangeCommand(const QString& name,
                                       std::shared_ptr<const TableChange> change, Apply apply)
    : QUndoCommand(name)
    , m_change(std::move(change))
    , m_apply(std::move(apply))
{
}

void TableChangeCommand::undo()
{
    m_apply(text(), *m_change, true);
    m_done = false;
}

void TableChangeCommand::redo()
{
    if (m_done)
        return;
    m_apply(text(), *m_change, false);
    m_done = true;
}

} // namespace tovalune
