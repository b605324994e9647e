#include "phrases/phrase_file.h"

#include "base/atomic_file.h"
#include "base/failure.h"
#include "base/large_buffer.h"
#include "base/text_lines.h"
#include "base/unicode_text.h"
#include "phrases/key_index.h"
#include "phrases/phrase_line.h"

#include <QUtf8StringView>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace tovalune {

namespace {

constexpr std::size_t kHeaderLineCount = 5;

} // namespace

QStringList fixedHeaderLines()
{
    return {
        QStringLiteral("# Rime table\n"),
        QStringLiteral("# coding: utf-8\n"),
        QStringLiteral("#@/db_name  custom_phrase.txt\n"),
        QStringLiteral("#@/db_type\ttabledb\n"),
        QStringLiteral("# no comment\n"),
    };
}

PhraseLines parsePhraseFile(QByteArray bytes)
{
    ReadingReport ignored;
    return parsePhraseFile(std::move(bytes), ignored);
}

bool hasRenderedShape(QByteArrayView bytes)
{
    const QByteArray header = renderPhraseFile(fixedHeaderLines(), PhraseLines());
    if (!bytes.startsWith(header))
        return false;
    // Every CR is followed by LF and every LF follows a CR; the last line is ended.
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    if (size > header.size() && !bytes.endsWith("\r\n"))
        return false;
    for (qsizetype i = header.size(); i < size; ++i) {
        const char c = data[i];
        if (c == '\r') {
            if (i + 1 >= size || data[i + 1] != '\n')
                return false;
            ++i;
        } else if (c == '\n') {
            return false;
        }
    }
    return true;
}

PhraseLines parsePhraseFile(QByteArray bytes, ReadingReport& report)
{
    report = {};
    const bool renderedShape = hasRenderedShape(bytes);
    if (!QUtf8StringView(bytes).isValidUtf8())
        throw Failure(text::describeInvalidUtf8(bytes, QStringLiteral("文件")));

    // Line ends become a single LF in place: the result is never longer than the input,
    // so the buffer read from disk becomes the store of the lines.
    char* data = bytes.data();
    std::vector<PhraseLines::Span> spans;
    detail::reserveLarge(spans, static_cast<std::size_t>(bytes.size() / 24 + 8));
    qsizetype out = 0;
    text::forEachLine(std::string_view(data, static_cast<std::size_t>(bytes.size())),
                      [&](std::string_view line, bool ended) {
                          const auto size = static_cast<qsizetype>(line.size());
                          std::memmove(data + out, line.data(), line.size());
                          if (ended)
                              data[out + size] = '\n';
                          const qsizetype lineSize = size + (ended ? 1 : 0);
                          spans.push_back({out, lineSize});
                          out += lineSize;
                          return true;
                      });
    bytes.truncate(out);

    const auto view = [&](const PhraseLines::Span& span) {
        return std::string_view(bytes.constData() + span.offset,
                                static_cast<std::size_t>(span.size));
    };

    // The kept lines move down in `spans` itself: a line is never written past the one
    // being looked at.
    detail::KeyIndex seen(spans.size());
    std::size_t keptCount = 0;
    qsizetype merged = 0;
    detail::visitKeys(
        seen, static_cast<qsizetype>(spans.size()),
        [&](qsizetype i) -> std::optional<std::string_view> {
            const std::string_view line = view(spans[static_cast<std::size_t>(i)]);
            if (static_cast<std::size_t>(i) < kHeaderLineCount &&
                (line.starts_with('#') || !isWellFormed(line))) {
                // A byte-order mark starts the first line of many files: not the user's.
                std::string_view content = line;
                if (i == 0 && content.starts_with("\xEF\xBB\xBF"))
                    content.remove_prefix(3);
                if (!content.starts_with('#') && !text::trimmed(content).empty())
                    report.skippedAsHeader.push_back({i + 1, std::string(line)});
                return std::nullopt;
            }
            return line;
        },
        [&](qsizetype i, std::string_view line, std::uint64_t hash) {
            const auto sameLine = [&](std::uint32_t kept) { return view(spans[kept]) == line; };
            if (seen.findOrInsert(line, hash, static_cast<std::uint32_t>(keptCount), sameLine)) {
                ++merged;
                if (!text::trimmed(line).empty())
                    report.mergedRepeats.push_back({i + 1, std::string(line)});
                return;
            }
            spans[keptCount++] = spans[static_cast<std::size_t>(i)];
        });
    spans.resize(keptCount);
    report.isRendering = renderedShape && merged == 0;
    return PhraseLines(std::move(bytes), std::move(spans));
}

std::vector<qsizetype> fileLineNumbers(const PhraseLines& lines, QByteArrayView fileBytes)
{
    // Where each text stands in the file, in order: a text may stand on several lines (a
    // header line, a repeat the reading merged).
    std::unordered_map<std::string_view, std::vector<qsizetype>> fileLines;
    fileLines.reserve(static_cast<std::size_t>(lines.size()) + 8);
    qsizetype number = 0;
    text::forEachLine(
        std::string_view(fileBytes.data(), static_cast<std::size_t>(fileBytes.size())),
        [&](std::string_view line, bool) {
            fileLines[line].push_back(++number);
            return true;
        });
    std::vector<qsizetype> numbers(static_cast<std::size_t>(lines.size()), 0);
    qsizetype last = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.ends_with('\n'))
            line.remove_suffix(1);
        const auto found = fileLines.find(line);
        if (found == fileLines.end())
            continue;
        const auto next = std::upper_bound(found->second.begin(), found->second.end(), last);
        if (next == found->second.end())
            continue;
        last = *next;
        numbers[static_cast<std::size_t>(i)] = last;
    }
    return numbers;
}

PhraseLines readPhraseFile(const QString& path)
{
    return parsePhraseFile(readWholeFile(path));
}

QByteArray renderPhraseFile(const QStringList& headerLines, const PhraseLines& lines)
{
    // Read lines hold one LF, at their end, so the rendering of a line is one byte longer
    // than the line; the buffer is sized for that once and the lines are copied into it
    // without a second look. A line with more LFs (put together by a caller) makes room.
    QList<QByteArray> header;
    qsizetype bound = 2;
    for (const QString& line : headerLines) {
        header.append(line.toUtf8());
        bound += header.constLast().size() + 2;
    }
    for (qsizetype i = 0; i < lines.size(); ++i)
        bound += static_cast<qsizetype>(lines[i].size()) + 1;
    QByteArray out(bound, Qt::Uninitialized);
    detail::preferLargePages(out.data(), static_cast<std::size_t>(out.size()));
    qsizetype at = 0;

    const auto put = [&out, &at](const char* from, std::size_t bytes, bool endLine) {
        const qsizetype needed = static_cast<qsizetype>(bytes) + (endLine ? 2 : 0);
        if (at + needed > out.size())
            out.resize(std::max(out.size() + out.size() / 16, at + needed));
        char* to = out.data() + at;
        std::memcpy(to, from, bytes);
        if (endLine) {
            to[bytes] = '\r';
            to[bytes + 1] = '\n';
        }
        at += needed;
    };
    const auto putLine = [&put](std::string_view line) {
        std::size_t start = 0;
        for (std::size_t lf = line.find('\n'); lf != std::string_view::npos;
             lf = line.find('\n', start)) {
            put(line.data() + start, lf - start, true);
            start = lf + 1;
        }
        // Only a file's last line can arrive without its line end; it gets one.
        if (start < line.size() || line.empty())
            put(line.data() + start, line.size() - start, true);
    };
    for (const QByteArray& line : header)
        putLine(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    for (qsizetype i = 0; i < lines.size(); ++i)
        putLine(lines[i]);
    out.truncate(at);
    return out;
}

void writePhraseFile(const QString& path, const QStringList& headerLines, const PhraseLines& lines)
{
    writeFileAtomically(path, renderPhraseFile(headerLines, lines));
}

} // namespace tovalune
