#include "phrases/table_cleanup.h"

#include "phrases/phrase_line.h"
#include "phrases/unicode_text.h"

#include <QHash>
#include <QSet>

namespace tovalune {

namespace {

QByteArrayView toView(std::string_view s)
{
    return {s.data(), static_cast<qsizetype>(s.size())};
}

} // namespace

std::vector<qsizetype> removeEmptyLines(PhraseLines& lines)
{
    std::vector<qsizetype> kept;
    kept.reserve(static_cast<std::size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!text::trimmed(lines[i]).empty())
            kept.push_back(i);
    }
    if (kept.size() != static_cast<std::size_t>(lines.size()))
        lines.keepOnly(kept);
    return kept;
}

std::vector<qsizetype> removeDuplicates(PhraseLines& lines)
{
    // code -> slot in `kept`; a later line with the same code takes over the slot.
    QHash<QByteArrayView, std::size_t> slotOfCode;
    slotOfCode.reserve(lines.size());
    std::vector<qsizetype> kept;
    kept.reserve(static_cast<std::size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto fields = wellFormedFields(lines[i]);
        if (!fields)
            continue;
        const QByteArrayView code = toView(fields->code);
        const auto found = slotOfCode.constFind(code);
        if (found == slotOfCode.cend()) {
            slotOfCode.insert(code, kept.size());
            kept.push_back(i);
        } else {
            kept[*found] = i;
        }
    }
    slotOfCode = {};
    lines.keepOnly(kept);
    return kept;
}

PhraseCounts countPhrases(const PhraseLines& lines)
{
    QSet<QByteArrayView> firstFields;
    firstFields.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        firstFields.insert(toView(firstField(lines[i])));
    return {lines.size(), firstFields.size()};
}

} // namespace tovalune
