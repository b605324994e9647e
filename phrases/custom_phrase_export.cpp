#include "phrases/custom_phrase_export.h"

#include "base/unicode_text.h"
#include "phrases/code_preview.h"
#include "phrases/phrase_line.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace tovalune {

namespace {

bool isWhitespaceAt(const QString& text, qsizetype at)
{
    return text::isWhitespace(text.at(at).unicode());
}

// The value as the format reads it back: quoted where it would otherwise be read as
// something else (several lines, a computed phrase, a quoted value) or lose the spaces
// at its ends, which readers trim.
QString valueFor(const QString& text)
{
    const bool multiLine = text.contains(QChar(text::kParagraphSeparator));
    const bool spacedEnds =
        !text.isEmpty() && (isWhitespaceAt(text, 0) || isWhitespaceAt(text, text.size() - 1));
    if (!multiLine && !spacedEnds && !text.startsWith(u'"') && !text.startsWith(u'#'))
        return text;
    QString value = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QChar(text::kParagraphSeparator)) {
            value += QStringLiteral("\\n");
            continue;
        }
        if (c == u'\\' || c == u'"')
            value += u'\\';
        value += c;
    }
    value += u'"';
    return value;
}

// Why the format cannot hold a code, or nothing. The code ends at the first comma and
// may hold no '=' or space; a line starting with ';' or '#' is a comment.
QString codeProblem(const QString& code)
{
    for (qsizetype i = 0; i < code.size();) {
        const char32_t c = text::nextCodePoint(code, i);
        if (c == U',' || c == U'=' || text::isWhitespace(c))
            return QStringLiteral("编码含有逗号、等号或空白，这种格式放不下");
    }
    if (code.startsWith(u';') || code.startsWith(u'#'))
        return QStringLiteral("编码以 ; 或 # 开头，这种格式会把它读成注释");
    return {};
}

} // namespace

std::vector<ExportGroup> exportGroups(const PhraseLines& lines)
{
    // The lines of each code, codes in the order they first appear.
    std::unordered_map<std::string_view, std::size_t> codeIndex;
    std::vector<std::string_view> codes;
    std::vector<PhraseLines> groups;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<RimeEntry> entry = rimeEntry(lines[i]);
        if (!entry)
            continue;
        const auto [found, inserted] = codeIndex.try_emplace(entry->code, codes.size());
        if (inserted) {
            codes.push_back(entry->code);
            groups.emplace_back();
        }
        // A line without a weight is an entry Rime reads with weight 0, below a written 0;
        // a weight it cannot read ranks the same.
        if (entry->fieldCount == 2)
            groups[found->second].append(makePhraseLine(entry->text, entry->code, "-"));
        else
            groups[found->second].append(lines[i]);
    }
    std::vector<ExportGroup> result;
    result.reserve(codes.size());
    for (std::size_t c = 0; c < codes.size(); ++c) {
        ExportGroup group{text::fromUtf8(codes[c]), {}};
        for (const PreviewCandidate& candidate : rimeCandidates(groups[c], -1))
            group.texts.append(candidate.text);
        result.push_back(std::move(group));
    }
    return result;
}

QString leftOutEntry(const QString& code, const QString& text, const QString& why)
{
    QString shown = text;
    shown.replace(QChar(text::kParagraphSeparator), QChar(0x21B5));
    return QStringLiteral("%1「%2」：%3").arg(code, shown, why);
}

ExportedFile exportCustomPhrases(const PhraseLines& lines)
{
    ExportedFile file;
    for (const ExportGroup& group : exportGroups(lines)) {
        if (const QString why = codeProblem(group.code); !why.isEmpty()) {
            for (const QString& text : group.texts)
                file.leftOut.append(leftOutEntry(group.code, text, why));
            continue;
        }
        for (qsizetype order = 0; order < group.texts.size(); ++order) {
            file.bytes +=
                QStringLiteral("%1,%2=%3\n")
                    .arg(group.code, QString::number(order + 1), valueFor(group.texts[order]))
                    .toUtf8();
            ++file.entries;
        }
    }
    return file;
}

QByteArray renderCustomPhrases(const PhraseLines& lines)
{
    return exportCustomPhrases(lines).bytes;
}

} // namespace tovalune
