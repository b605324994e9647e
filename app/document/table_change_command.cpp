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

bool FileImage::isKnown() const
{
    return !isRaw || m_captured;
}

QByteArray FileImage::render(const QStringList& header) const
{
    return isRaw ? m_bytes : renderPhraseFile(header, lines);
}

std::shared_ptr<TableChange> TableChange::between(const PhraseLines& oldTable,
                                                  const PhraseLines& newTable, bool saved)
{
    const qsizetype shorter = std::min(oldTable.size(), newTable.size());
    qsizetype first = 0;
    while (first < shorter && oldTable[first] == newTable[first])
        ++first;
    if (first == shorter && oldTable.size() == newTable.size())
        return nullptr;
    qsizetype same = 0;
    while (same < shorter - first &&
           oldTable[oldTable.size() - 1 - same] == newTable[newTable.size() - 1 - same])
        ++same;
    auto change = std::make_shared<TableChange>();
    change->saved = saved;
    change->first = first;
    const qsizetype changedLines = oldTable.size() + newTable.size() - 2 * (first + same);
    if (changedLines > (oldTable.size() + newTable.size()) / 2) {
        // Most of the table changed (Organize, a merge whose entries replace lines all
        // through it): the step keeps both tables, which share their bytes with the table
        // shown and the one before, rather than copying most of them.
        change->first = 0;
        change->before = oldTable;
        change->after = newTable;
    } else {
        change->before = oldTable.slice(first, oldTable.size() - same - first);
        change->after = newTable.slice(first, newTable.size() - same - first);
    }
    for (const PhraseLines* lines : {&change->before, &change->after}) {
        for (qsizetype i = 0; i < lines->size(); ++i)
            change->weightBytes += static_cast<qsizetype>((*lines)[i].size());
        change->weightBytes += lines->size() * qsizetype(sizeof(PhraseLines::Span));
    }
    return change;
}

qsizetype TableChange::changedLines() const
{
    std::unordered_map<std::string_view, qsizetype> balance;
    for (qsizetype i = 0; i < before.size(); ++i)
        ++balance[before[i]];
    for (qsizetype i = 0; i < after.size(); ++i)
        --balance[after[i]];
    qsizetype takenOut = 0;
    qsizetype putIn = 0;
    for (const auto& [line, count] : balance)
        (count > 0 ? takenOut : putIn) += count > 0 ? count : -count;
    const qsizetype changed = std::max(takenOut, putIn);
    return changed > 0 ? changed : std::max(before.size(), after.size());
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
