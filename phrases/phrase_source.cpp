/*
 * Turns the text of other programs' phrase files into `IncomingEntry` lists, and guesses which
 * format a text is in. The line readers share one pattern: take a line at the cursor's offset,
 * count it in `linesRead`, append an entry or skip the line, and set `done` once the offset
 * reaches the end. The cursor holds all that survives between calls, so a caller must pass the
 * same text with the same cursor until `done`. `readerFor` picks the reader for a format, and
 * `readSource` runs it to the end.
 */
#include "phrases/phrase_source.h"

#include "base/unicode_text.h"
#include "phrases/text_replacements.h"

#include <QChar>

#include <algorithm>

namespace tovalune {

namespace {

// The line at `offset` without its end (CR LF, CR or LF); moves `offset` past the end.
QStringView takeLine(QStringView text, qsizetype& offset)
{
    const qsizetype start = offset;
    qsizetype end = start;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
        ++end;
    offset = end;
    if (offset < text.size()) {
        // A CR LF pair counts as one end: in "a\r\nb" the first call returns "a" and moves the
        // offset from 0 to 3. Taken as two ends it would give an extra blank line and put every
        // later line number off by one.
        const bool crlf =
            text[offset] == u'\r' && offset + 1 < text.size() && text[offset + 1] == u'\n';
        offset += crlf ? 2 : 1;
    }
    return text.sliced(start, end - start);
}

IncomingEntry unreadable(QStringView line, qsizetype lineNumber)
{
    IncomingEntry entry;
    entry.text = text::trimmed(line).toString();
    entry.state = SourceState::Unreadable;
    entry.sourceLine = lineNumber;
    return entry;
}

// ---- Rime tables and dictionaries

int columnIndex(const QStringList& columns, QLatin1StringView name)
{
    // A name that is not in the list gives -1, which `field` turns into an empty string.
    return static_cast<int>(columns.indexOf(name));
}

// A dictionary starts, after comments, with a YAML document ("---") that ends with
// "..."; its "columns:" list, block or flow style, orders the fields of the entry lines.
void readDictionaryHeader(QStringView text, ReadCursor& cursor)
{
    // The scan runs on its own offset and line count. The cursor is touched only after the closing
    // "..." is found, so a text that merely starts with "---" is still read from its first line.
    qsizetype offset = 0;
    qsizetype lines = 0;
    bool yaml = false;
    while (offset < text.size()) {
        const QStringView line = takeLine(text, offset);
        ++lines;
        const QStringView content = text::trimmed(line);
        if (content.isEmpty() || line.startsWith(u'#'))
            continue;
        // Only the first line that is neither blank nor a comment can open a header; any other
        // content there means the text has none.
        yaml = content == u"---";
        break;
    }
    if (!yaml)
        return;
    QStringList columns;
    bool inColumns = false;
    bool ended = false;
    while (offset < text.size()) {
        const QStringView line = takeLine(text, offset);
        ++lines;
        const QStringView content = text::trimmed(line);
        if (content == u"...") {
            ended = true;
            break;
        }
        if (line.startsWith(u"columns:")) {
            const QStringView rest = text::trimmed(line.sliced(8));
            // Nothing after the colon means a block list follows on the next lines. A flow list
            // such as "[text, weight, code]" is complete on this line and gives text 0, weight 1
            // and code 2.
            inColumns = rest.isEmpty();
            if (rest.startsWith(u'[') && rest.endsWith(u']')) {
                for (QStringView name : rest.sliced(1, rest.size() - 2).split(u','))
                    columns.append(text::trimmed(name).toString());
            }
            continue;
        }
        if (inColumns) {
            if (content.startsWith(u'-') && !line.startsWith(u'-'))
                columns.append(text::trimmed(content.sliced(1)).toString());
            else if (!content.isEmpty())
                inColumns = false;
        }
    }
    if (!ended)
        return; // not a dictionary header after all: the lines are read as entries
    cursor.offset = offset;
    // The header's lines are counted too, so that the entries' `sourceLine` counts from the top of
    // the text.
    cursor.linesRead = lines;
    // A header without columns leaves the cursor's defaults: text 0, code 1, weight 2. Once
    // columns are given, one they don't name becomes -1.
    if (!columns.isEmpty()) {
        cursor.textColumn = columnIndex(columns, QLatin1StringView("text"));
        cursor.codeColumn = columnIndex(columns, QLatin1StringView("code"));
        cursor.weightColumn = columnIndex(columns, QLatin1StringView("weight"));
    }
}

QString field(const QList<QStringView>& fields, int index)
{
    // Covers both a column the dictionary lacks (-1) and a line with fewer fields than columns.
    if (index < 0 || index >= fields.size())
        return {};
    return text::trimmed(fields[index]).toString();
}

// ---- The "code,order=text" format

struct EntryLine {
    QStringView code;
    std::optional<int> order; // nothing when the order is no number that fits an int
    QStringView value;
};

// Splits "abc,2=x" into code "abc", order 2 and value "x", or gives nothing when the line has
// another shape. The views point into `line`, so they last only as long as its text. The value is
// left untrimmed, because an empty value and one made of spaces mean different things to
// `readCustomPhrases`.
std::optional<EntryLine> parseEntryLine(QStringView line)
{
    const qsizetype comma = line.indexOf(u',');
    // Rejects a line without a comma (-1) as well as one with an empty code (0).
    if (comma <= 0)
        return std::nullopt;
    const QStringView code = line.first(comma);
    for (qsizetype i = 0; i < code.size();) {
        const char32_t c = text::nextCodePoint(code, i);
        if (text::isWhitespace(c) || c == U'=')
            return std::nullopt;
    }
    // The first "=" after the comma ends the order, so the value may hold further "=" signs.
    const qsizetype equals = line.indexOf(u'=', comma + 1);
    if (equals < 0)
        return std::nullopt;
    const QStringView order = line.sliced(comma + 1, equals - comma - 1);
    const qsizetype digitsFrom = order.startsWith(u'-') ? 1 : 0;
    // An order that is empty or a lone "-" is refused, as is one with anything but ASCII digits
    // after the sign; `toInt` alone would also accept "+1".
    if (order.size() == digitsFrom || !std::all_of(order.begin() + digitsFrom, order.end(),
                                                   [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    // An order too large for an int, such as 99999999999, still makes an entry line, only without
    // an order. It therefore ends a multi-line phrase above it, and `readCustomPhrases` then
    // reports it as unreadable.
    bool fits = false;
    const int number = order.toInt(&fits);
    return EntryLine{code, fits ? std::optional<int>(number) : std::nullopt,
                     line.sliced(equals + 1)};
}

// Asked only between entries. `readPhraseLines` doesn't ask it, so a line of a multi-line phrase
// may start with ";" or "#".
bool isCustomPhraseComment(QStringView line)
{
    return line.startsWith(u';') || line.startsWith(u'#');
}

// A quoted value: \n, \\ and \" stand for a line break, a backslash and a quote; any
// other backslash stays as it is.
QString unquote(QStringView quoted)
{
    // Needs at least two characters, the quotes at both ends; the caller checks this first.
    const QStringView inner = quoted.sliced(1, quoted.size() - 2);
    QString value;
    value.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        // Both characters of an escape are consumed together, so two backslashes followed by "n"
        // give one backslash and an "n", not a line break. A backslash at the very end has no
        // partner and is kept.
        if (inner[i] == u'\\' && i + 1 < inner.size()) {
            const QChar next = inner[i + 1];
            if (next == u'n' || next == u'\\' || next == u'"') {
                value += next == u'n' ? QChar(u'\n') : next;
                ++i;
                continue;
            }
        }
        value += inner[i];
    }
    return value;
}

bool isBlank(QStringView line)
{
    return text::trimmed(line).isEmpty();
}

} // namespace

const QList<SourceFormat>& knownSourceFormats()
{
    static const QList<SourceFormat> all{SourceFormat::RimeTable, SourceFormat::CustomPhrase,
                                         SourceFormat::WordList, SourceFormat::TextReplacements,
                                         SourceFormat::MicrosoftPhrases};
    return all;
}

QString sourceFormatName(SourceFormat format)
{
    switch (format) {
    case SourceFormat::RimeTable:
        return QStringLiteral("Rime 短语表或词典（文本⇥编码⇥权重）");
    case SourceFormat::CustomPhrase:
        return QStringLiteral("自定义短语（编码,顺序=短语）");
    case SourceFormat::WordList:
        return QStringLiteral("词语列表（每行一个词，用标准码）");
    case SourceFormat::TextReplacements:
        return QStringLiteral("macOS 文本替换（.plist）");
    case SourceFormat::MicrosoftPhrases:
        return QStringLiteral("微软拼音/五笔 用户自定义短语（.dat）");
    }
    return {};
}

void readRimeTable(QStringView text, ReadCursor& cursor, qsizetype lineBudget,
                   QList<IncomingEntry>& out)
{
    // The header is looked for once per cursor, whether or not there is one. Later calls start in
    // the middle of the text, where a "---" line is no header.
    if (!cursor.headerRead) {
        readDictionaryHeader(text, cursor);
        cursor.headerRead = true;
    }
    for (qsizetype n = 0; n < lineBudget && cursor.offset < text.size(); ++n) {
        // Counted before the line is judged, so blank lines and comments use up budget and keep
        // the numbers true to the source.
        const qsizetype lineNumber = ++cursor.linesRead;
        const QStringView line = takeLine(text, cursor.offset);
        const QStringView content = text::trimmed(line);
        if (content.isEmpty() || line.startsWith(u'#'))
            continue;
        const QList<QStringView> fields = text::splitAtTab(content);
        IncomingEntry entry;
        entry.text = field(fields, cursor.textColumn);
        entry.code = field(fields, cursor.codeColumn);
        entry.weight = field(fields, cursor.weightColumn);
        entry.sourceLine = lineNumber;
        // A line of the text alone has no code: a dictionary's encoder makes one, and so
        // does the review, with the standard word code.
        if (entry.text.isEmpty())
            entry = unreadable(line, lineNumber);
        out.append(std::move(entry));
    }
    cursor.done = cursor.offset >= text.size();
}

namespace {

// Takes the lines of the pending multi-line phrase up to the next entry line, as many as
// `budget` allows; true once the phrase is complete.
bool readPhraseLines(QStringView text, ReadCursor& cursor, qsizetype& budget)
{
    while (cursor.offset < text.size()) {
        // Looks ahead on a copy of the offset. The next entry line is thus left unread for the
        // main loop, and a line the budget does not cover is left for the next call.
        qsizetype next = cursor.offset;
        const QStringView body = takeLine(text, next);
        if (parseEntryLine(body))
            return true;
        // Tested after the entry-line check, so a phrase whose last line used up the budget is
        // still completed in the same call. On false, `pending` and `pendingLines` stay in the
        // cursor.
        if (budget <= 0)
            return false;
        --budget;
        cursor.offset = next;
        ++cursor.linesRead;
        cursor.pendingLines.append(body.toString());
    }
    return true;
}

// The pending phrase's entry, its lines joined; blank lines around it are not part of it.
IncomingEntry finishPhrase(ReadCursor& cursor)
{
    QStringList& lines = cursor.pendingLines;
    while (!lines.isEmpty() && isBlank(lines.back()))
        lines.removeLast();
    qsizetype first = 0;
    while (first < lines.size() && isBlank(lines[first]))
        ++first;
    // Moving out of an optional leaves it engaged, so it must be reset; otherwise the next call
    // would take the phrase for unfinished.
    IncomingEntry entry = *std::move(cursor.pending);
    cursor.pending.reset();
    // Until now `text` held the entry line itself, which is needed below if the phrase turns out
    // to be blank.
    const QString entryLine = std::move(entry.text);
    // Blank lines inside the phrase are kept: the lines "", "a", "", "b", "" give "a\n\nb".
    entry.text = lines.mid(first).join(u'\n');
    lines.clear();
    // The order is always set here, because `readCustomPhrases` refuses a line without one before
    // it makes an entry pending.
    if (*entry.order < 0)
        entry.state = SourceState::SwitchedOff;
    if (text::trimmed(entry.text).isEmpty())
        entry = unreadable(entryLine, entry.sourceLine);
    return entry;
}

} // namespace

void readCustomPhrases(QStringView text, ReadCursor& cursor, qsizetype lineBudget,
                       QList<IncomingEntry>& out)
{
    // One budget covers the rest of a pending phrase and the entries after it, so
    // `readPhraseLines` takes it by reference.
    qsizetype budget = lineBudget;
    if (cursor.pending) {
        if (!readPhraseLines(text, cursor, budget))
            return;
        out.append(finishPhrase(cursor));
    }
    while (budget > 0 && cursor.offset < text.size()) {
        --budget;
        const qsizetype lineNumber = ++cursor.linesRead;
        const QStringView line = takeLine(text, cursor.offset);
        if (isBlank(line) || isCustomPhraseComment(line))
            continue;
        const std::optional<EntryLine> parsed = parseEntryLine(line);
        if (!parsed || !parsed->order) {
            out.append(unreadable(line, lineNumber));
            continue;
        }
        IncomingEntry entry;
        entry.code = parsed->code.toString();
        entry.order = parsed->order;
        entry.sourceLine = lineNumber;
        const QStringView value = parsed->value;
        // Only a value with nothing at all after the "=" opens a multi-line phrase. "a,1= " has a
        // value of one space and ends up unreadable below.
        if (value.isEmpty()) {
            // The lines up to the next entry line are the phrase, read in steps like any
            // other lines.
            entry.text = line.toString();
            cursor.pending = std::move(entry);
            if (!readPhraseLines(text, cursor, budget))
                return;
            out.append(finishPhrase(cursor));
            continue;
        }
        if (value.startsWith(u'#')) {
            // Computed when typed; quoted, a "#" is the phrase's own.
            entry.text = value.toString();
            // Set before the order is looked at, so a computed phrase with a negative order stays
            // `Computed`.
            entry.state = SourceState::Computed;
        } else if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) {
            // Quoted, the spaces at its ends are the phrase's own.
            entry.text = unquote(value);
        } else {
            entry.text = text::trimmed(value).toString();
        }
        if (entry.state == SourceState::Usable && *entry.order < 0)
            entry.state = SourceState::SwitchedOff;
        // Also catches quoted values that are empty or hold only spaces.
        if (text::trimmed(entry.text).isEmpty())
            entry = unreadable(line, lineNumber);
        out.append(std::move(entry));
    }
    cursor.done = !cursor.pending && cursor.offset >= text.size();
}

void readWordList(QStringView text, ReadCursor& cursor, qsizetype lineBudget,
                  QList<IncomingEntry>& out)
{
    // This format has no comments: a line starting with "#" is a word like any other.
    for (qsizetype n = 0; n < lineBudget && cursor.offset < text.size(); ++n) {
        const qsizetype lineNumber = ++cursor.linesRead;
        const QStringView word = text::trimmed(takeLine(text, cursor.offset));
        if (word.isEmpty())
            continue;
        IncomingEntry entry;
        entry.text = word.toString();
        entry.sourceLine = lineNumber;
        out.append(std::move(entry));
    }
    cursor.done = cursor.offset >= text.size();
}

// The result can be null, so callers must test it before calling, as `readSource` does.
SourceReader readerFor(SourceFormat format)
{
    switch (format) {
    case SourceFormat::RimeTable:
        return &readRimeTable;
    case SourceFormat::CustomPhrase:
        return &readCustomPhrases;
    case SourceFormat::WordList:
        return &readWordList;
    case SourceFormat::TextReplacements:
        return &readTextReplacements;
    case SourceFormat::MicrosoftPhrases:
        return nullptr;
    }
    return nullptr;
}

QList<IncomingEntry> readSource(QStringView text, SourceFormat format)
{
    QList<IncomingEntry> entries;
    ReadCursor cursor;
    const SourceReader reader = readerFor(format);
    if (!reader)
        return entries;
    // A text of n characters has at most n + 1 lines, so for the line readers one pass is enough.
    // The loop runs at least once, since it is the reader that sets `done`, even for an empty
    // text.
    do
        reader(text, cursor, text.size() + 1, entries);
    while (!cursor.done);
    return entries;
}

// Sorts up to 200 lines that are neither blank nor comments into entry lines, tabbed lines and
// lines with Chinese, then compares the counts. A line of no kind still counts as sampled and so
// weighs against every format.
std::optional<SourceFormat> guessSourceFormat(QStringView text)
{
    constexpr int kSampleLines = 200;
    int sampled = 0;
    int rime = 0;
    int custom = 0;
    int words = 0;
    qsizetype offset = 0;
    while (offset < text.size() && sampled < kSampleLines) {
        const QStringView line = takeLine(text, offset);
        const QStringView content = text::trimmed(line);
        if (content.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        // A property list, or any other XML document, which its reader then names.
        if (sampled == 0) {
            // A byte order mark may still stand before the first line's content and would hide the
            // XML start.
            const QStringView start = content.startsWith(u'\uFEFF') ? content.sliced(1) : content;
            if (start.startsWith(u"<?xml") || start.startsWith(u"<!DOCTYPE") ||
                start.startsWith(u"<plist"))
                return SourceFormat::TextReplacements;
        }
        // A dictionary's YAML header.
        if (sampled == 0 && content == u"---")
            return SourceFormat::RimeTable;
        ++sampled;
        // Tested before the tabs, so an entry line whose value contains a tab counts as custom.
        if (parseEntryLine(line)) {
            ++custom;
            continue;
        }
        const QList<QStringView> fields = text::splitAtTab(content);
        if (fields.size() >= 2 && !text::trimmed(fields[0]).isEmpty()) {
            ++rime;
            continue;
        }
        // A word: one line of a phrase, with at least one Chinese character in it.
        bool han = false;
        // Steps by code point, because rarer Han characters take two UTF-16 units and neither unit
        // alone has the Han script.
        for (qsizetype i = 0; i < content.size() && !han;)
            han = QChar::script(text::nextCodePoint(content, i)) == QChar::Script_Han;
        if (han)
            ++words;
    }
    if (sampled == 0)
        return std::nullopt;
    // Doubling avoids rounding: 3 of 6 lines are enough, but 7 lines need 4.
    const auto atLeastHalf = [&](int count) { return count * 2 >= sampled; };
    // Ties go to the Rime table, as it is tested first.
    if (rime >= custom && rime >= words && atLeastHalf(rime))
        return SourceFormat::RimeTable;
    // The lines of multi-line phrases may outnumber the entry lines.
    if (custom > 0 && custom >= rime && atLeastHalf(custom + words))
        return SourceFormat::CustomPhrase;
    if (atLeastHalf(words))
        return SourceFormat::WordList;
    return std::nullopt;
}

} // namespace tovalune
