/*
 * Runs the readers, clean-ups and writers of the program on arbitrary bytes and holds each result
 * against stated properties or against slower reference versions kept here. A check turns the raw
 * bytes into the input of the code under test, calls it, and passes conditions to one helper that
 * throws on the first broken one. A Failure thrown by the tested code is often a legal refusal,
 * and the check then tests whether the input deserved it. A table pairs names with checks, and the
 * fuzzer entry point turns a broken property into a process abort. No mutable state outlives a
 * check: files live in a temporary folder made for that run.
 */
#include "fuzz/properties.h"

#include "base/atomic_file.h"
#include "base/failure.h"
#include "base/settings_file.h"
#include "base/text_decoding.h"
#include "base/unicode_text.h"
#include "editor/format_text.h"
#include "phrases/microsoft_phrases.h"
#include "phrases/phrase_file.h"
#include "phrases/phrase_line.h"
#include "phrases/phrase_source.h"
#include "phrases/table_cleanup.h"
#include "phrases/text_replacements.h"
#include "wubi/wubi_table.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QUtf8StringView>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tovalune::fuzzing {

namespace {

using Json = nlohmann::ordered_json;
using Lines = std::vector<std::string>;

// Ends the running check by exception, so code after a call may rely on the condition, for example
// by dereferencing an optional just required to hold a value. The message is built by the caller
// even when the condition holds.
void require(bool holds, const std::string& what)
{
    if (!holds)
        throw PropertyViolation{what};
}

// Copies the input, so the result does not depend on the fuzzer's buffer. Size 0 gives an empty
// array.
QByteArray toBytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Empty input counts as valid, so an empty file must be accepted by the readers that are held to
// this test.
bool isUtf8(const QByteArray& bytes)
{
    return QUtf8StringView(bytes).isValidUtf8();
}

// Opened without the Text flag: line ends must reach the comparisons byte for byte, not translated
// by the platform.
QByteArray readBack(const QString& path)
{
    QFile file(path);
    require(file.open(QIODevice::ReadOnly), "cannot read back " + path.toStdString());
    return file.readAll();
}

// The write is tried only after a successful open, and a short write counts as failure. The file
// closes when this returns, so the bytes are flushed before the code under test opens the same
// path.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    require(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(),
            "cannot prepare " + path.toStdString());
}

// Called before any path is taken from the folder. The folder and its files go away with the
// QTemporaryDir object, also when a violation unwinds the check.
void requireValid(const QTemporaryDir& dir)
{
    require(dir.isValid(), "no temporary folder");
}

// --- Plain references, written for clarity from the rules rather than for speed ---

// UTF-8 decoded as it stands: a byte-order mark is a character like any other here, as
// the first line of a file or a field can start with one.
QString decodeExactly(std::string_view utf8)
{
    // Without this flag the decoder would swallow a leading U+FEFF, and two lines differing only
    // in that character would look alike. Malformed sequences become replacement characters
    // instead of stopping the decoding.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

// Well-formedness by way of QString: the line trimmed, split at TAB, three fields.
std::optional<std::vector<QString>> referenceFields(const std::string& line)
{
    // The views below point into this string, so it has to live until the fields are copied out.
    const QString decoded = decodeExactly(line);
    const QList<QStringView> fields = text::splitAtTab(text::trimmed(QStringView(decoded)));
    // Exactly three fields are needed: "a TAB b" and "a TAB b TAB c TAB d" are both refused.
    if (fields.size() != 3)
        return std::nullopt;
    // Field 1 is the code by which the clean-up compares lines.
    return std::vector<QString>{fields[0].toString(), fields[1].toString(), fields[2].toString()};
}

// All lines of a text, each ended by the LF that its CR LF, CR or LF became; a last line
// without a line end keeps none.
Lines referenceSplitLines(const std::string& bytes)
{
    // Worked example: "a CR LF b CR c" gives three lines, "a LF", "b LF" and "c".
    Lines lines;
    std::string current;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            // The line end is normalized before the line is stored, so lines from CR, LF and CR LF
            // files compare equal.
            current += '\n';
            lines.push_back(current);
            current.clear();
            // Steps over the LF of a CR LF pair, which would otherwise count as an empty line of
            // its own and shift the five-line limit of the reading rule.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            current += c;
        }
    }
    // A text that ends with a line end gets no extra empty line after it, and an empty text gives
    // no lines at all.
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

// The reading rule: of the first five lines only well-formed entries that do not begin
// with "#" are kept; exact duplicates are dropped, the first kept.
Lines referenceRead(const std::string& bytes)
{
    // The set answers whether a line was seen, while the vector keeps the order of the file.
    Lines kept;
    std::set<std::string> seen;
    const Lines all = referenceSplitLines(bytes);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string& line = all[i];
        // The index counts the lines of the file, dropped ones included. From the sixth line on,
        // malformed lines and lines starting with "#" are kept, so the user's own notes there
        // survive a read.
        if (i < 5 && (line.starts_with('#') || !referenceFields(line)))
            continue;
        // The LF is part of the comparison: "x" at the end of a file without a line end is no
        // duplicate of an earlier "x LF", and both are kept.
        if (seen.insert(line).second)
            kept.push_back(line);
    }
    return kept;
}

// The save clean-up: one well-formed line per code, the last one, where the first stood.
Lines referenceCleanUp(const Lines& lines)
{
    // Maps each code to its index in the kept lines, not to its index in the input.
    std::map<QString, std::size_t> slotOfCode;
    Lines kept;
    for (const std::string& line : lines) {
        const auto fields = referenceFields(line);
        if (!fields)
            continue;
        const auto [slot, inserted] = slotOfCode.emplace((*fields)[1], kept.size());
        if (inserted)
            kept.push_back(line);
        else
            kept[slot->second] = line;
    }
    return kept;
}

// What reading a written file gives back: every line ends with LF there, so a line that
// lacked one (a file's last line, wherever the clean-up moved it) gets it, and may then
// repeat another line, of which the reading keeps the first.
Lines expectedAfterWriting(const Lines& lines)
{
    // Worked example: "x", "y LF", "x LF" become "x LF", "y LF". The first line gains its LF and
    // the third then repeats it.
    Lines expected;
    std::set<std::string> seen;
    // Taken by value because the LF is added to a copy; the caller's lines stay as they are.
    for (std::string line : lines) {
        if (!line.ends_with('\n'))
            line += '\n';
        if (seen.insert(line).second)
            expected.push_back(line);
    }
    return expected;
}

// Makes a line readable in a failure message: a TAB appears as \x09 and an LF as \x0a, so
// differences in whitespace show.
std::string quoted(const std::string& line)
{
    std::string out = "\"";
    for (const char c : line) {
        // The cast matters where char is signed: the bytes of non-ASCII UTF-8 characters would be
        // negative, fall below 0x20 and be escaped too.
        if (static_cast<unsigned char>(c) < 0x20) {
            // Four characters and the terminating NUL are the longest output, since the value is
            // below 0x20.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Requires equal lists of lines; the message names the first difference.
void requireSameLines(const Lines& actual, const Lines& expected, const std::string& what)
{
    if (actual == expected)
        return;
    // Counts from 0. If one list is the beginning of the other, the index stops at the shorter
    // one's size and the message says "missing" or "none" for the side that ran out.
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    require(false, what + ": line " + std::to_string(i) + " is " +
                       (i < actual.size() ? quoted(actual[i]) : "missing") + ", expected " +
                       (i < expected.size() ? quoted(expected[i]) : "none"));
}

// Checks each pair from both sides. In "CR CR LF" the first CR fails, and an LF at index 0 fails
// because nothing stands before it.
void requireCrLfOnly(const QByteArray& bytes, const std::string& what)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The bounds test comes first, so no byte before the start or past the end is read.
        if (bytes[i] == '\n')
            require(i > 0 && bytes[i - 1] == '\r', what + ": LF without CR");
        if (bytes[i] == '\r')
            require(i + 1 < bytes.size() && bytes[i + 1] == '\n', what + ": CR without LF");
    }
}

// Writes `lines` by the writing rule and by the atomic save, and checks that both read
// back as the lines that reading a written file must give.
void requireWrittenFileReadsBack(const PhraseLines& lines)
{
    // Holds no header line, so the comparisons below pass only if reading discards whatever
    // headers were written in front of the phrases.
    const Lines expected = expectedAfterWriting(lines.toStdStrings());
    const QByteArray rendered = renderPhraseFile(fixedHeaderLines(), lines);
    requireCrLfOnly(rendered, "written phrase file");
    requireSameLines(parsePhraseFile(rendered).toStdStrings(), expected,
                     "rendered file reads back as other lines");

    // The rendering is checked in memory first. A failure after this point therefore lies in the
    // saving or in reading from disk.
    const QTemporaryDir dir;
    requireValid(dir);
    const QString path = dir.filePath(QStringLiteral("custom_phrase.txt"));
    writePhraseFile(path, fixedHeaderLines(), lines);
    // Bytes are compared, not lines: a translated line end on disk could still read back as the
    // same lines.
    require(readBack(path) == rendered, "file on disk differs from the rendered file");
    requireSameLines(readPhraseFile(path).toStdStrings(), expected,
                     "written file reads back as other lines");
}

// The settings reading rule by way of a plain parse: no BOM, UTF-8, JSON, an object.
std::optional<Json> referenceSettings(const QByteArray& bytes)
{
    // The byte-order mark has to be tested here because the JSON parser skips one by itself and
    // would accept the document.
    if (bytes.startsWith("\xEF\xBB\xBF") || !isUtf8(bytes))
        return std::nullopt;
    // Valid JSON that is not an object, such as an array or a number, ends in the same empty
    // result as a syntax error.
    try {
        Json document = Json::parse(bytes.cbegin(), bytes.cend());
        if (document.is_object())
            return document;
    } catch (const Json::exception&) {
    }
    return std::nullopt;
}

// Documents nested this deep may be refused on purpose; below it, what the reference
// reads must be read.
bool mayBeTooDeep(const QByteArray& bytes)
{
    // The total of opening brackets is an upper bound of the depth, found without parsing. It also
    // counts siblings and brackets inside strings: "[[],[]]" counts 3 at depth 2. Below 256
    // brackets no document is 256 levels deep, so a refusal then has no excuse.
    return bytes.count('[') + bytes.count('{') >= 256;
}

// Works on its own copy, and erasing an absent key changes nothing, so it serves both for a
// document that had the key and for one that did not.
Json without(Json document, const char* key)
{
    document.erase(key);
    return document;
}

// The position means something because ordered_json keeps its keys in insertion order. An absent
// key gives no position.
std::optional<std::size_t> positionOf(const Json& document, const char* key)
{
    std::size_t position = 0;
    for (const auto& item : document.items()) {
        if (item.key() == key)
            return position;
        ++position;
    }
    return std::nullopt;
}

// Checks the settings file after one update against the document before it.
Json requireUpdateKeptTheRest(const QString& path, const Json& before, const char* key,
                              const Json& value)
{
    // Read from disk again, so the check sees the saved bytes and not a document held in memory.
    const QByteArray written = readBack(path);
    require(!written.startsWith("\xEF\xBB\xBF"), "settings written with a BOM");
    require(!written.endsWith('\n') && !written.endsWith('\r'), "settings end with a line break");
    requireCrLfOnly(written, "settings file");
    // Parsed by the reference, not by the settings reader, so an error shared by the program's
    // reading and writing can't hide here.
    const std::optional<Json> after = referenceSettings(written);
    require(after.has_value(), "written settings are not a JSON object");
    // contains comes first because indexing a const document with an absent key is undefined.
    require(after->contains(key) && (*after)[key] == value,
            std::string("written settings lack the new ") + key);
    // Objects of ordered_json compare in order, so this also catches other keys that kept their
    // values but changed places.
    require(without(*after, key) == without(before, key),
            std::string("updating ") + key + " changed another key or value");
    const auto oldPosition = positionOf(before, key);
    // An existing key keeps its index and a new one goes to the end. In a document with two keys a
    // new key must stand at index 2.
    const std::size_t expectedPosition = oldPosition ? *oldPosition : before.size();
    require(positionOf(*after, key) == expectedPosition, std::string(key) + " moved");
    // Handed back so that a following update can be compared with this state.
    return *after;
}

// Whether the last whitespace-separated piece is all digits, so that formatting the text
// again may drop it once more.
bool endsWithNumber(QStringView text)
{
    // The same number rule as in format_text, repeated here because the function there is local to
    // its file.
    const QList<QStringView> pieces = text::splitAtWhitespace(text);
    if (pieces.isEmpty())
        return false;
    const QStringView last = pieces.constLast();
    for (qsizetype i = 0; i < last.size();) {
        if (QChar::digitValue(text::nextCodePoint(last, i)) == -1)
            return false;
    }
    return true;
}

QString decodeTextBox(const std::uint8_t* data, std::size_t size, bool asUtf16)
{
    // Malformed UTF-8 becomes replacement characters, so this path can't produce a lone surrogate.
    if (!asUtf16)
        return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Raw UTF-16 units reach lone surrogates, which pasted text can carry.
    QString text;
    // The low byte comes first: 0x3D 0xD8 gives the unit 0xD83D, a high surrogate. An odd last
    // byte is left out.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text += QChar(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return text;
}

} // namespace

// Acceptance must match UTF-8 validity in both directions: each refusal needs invalid bytes, and
// each accepted input must be valid.
void checkPhraseFileReading(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = toBytes(data, size);
    PhraseLines lines;
    try {
        lines = parsePhraseFile(bytes);
    } catch (const Failure&) {
        require(!isUtf8(bytes), "valid UTF-8 refused");
        return;
    }
    require(isUtf8(bytes), "invalid UTF-8 accepted");
    // The lines must be equal in content, order and number, line ends included.
    requireSameLines(lines.toStdStrings(), referenceRead(bytes.toStdString()),
                     "reading differs from the reference");
    // Writes lines that have had no clean-up, so malformed and empty ones must survive the trip
    // too.
    const QByteArray rendered = renderPhraseFile(fixedHeaderLines(), lines);
    requireSameLines(parsePhraseFile(rendered).toStdStrings(),
                     expectedAfterWriting(lines.toStdStrings()),
                     "rendered file reads back as other lines");
}

// Follows the order of a save: read, remove empty lines, remove duplicates, write. Each step
// changes the lines in place, so a copy is taken after each one for comparing.
void checkSaveRoundTrip(const std::uint8_t* data, std::size_t size)
{
    PhraseLines lines;
    try {
        lines = parsePhraseFile(toBytes(data, size));
    } catch (const Failure&) {
        // Refused input leaves nothing to save; whether the refusal was right is tested in
        // checkPhraseFileReading.
        return;
    }
    const Lines read = lines.toStdStrings();

    // Element i is the index that surviving line i had before the call. The sizes are compared
    // first, as the loop indexes both lists together.
    const std::vector<qsizetype> afterEmpty = removeEmptyLines(lines);
    const Lines nonEmpty = lines.toStdStrings();
    require(afterEmpty.size() == nonEmpty.size(), "kept positions do not match the lines");
    for (std::size_t i = 0; i < afterEmpty.size(); ++i)
        require(read[static_cast<std::size_t>(afterEmpty[i])] == nonEmpty[i],
                "removeEmptyLines reports a wrong position");
    // These positions count from the list without empty lines, not from the file. For codes a, b,
    // a they are 2, 1: the last line of code a stands in the first slot.
    const std::vector<qsizetype> afterDuplicates = removeDuplicates(lines);
    const Lines cleaned = lines.toStdStrings();
    require(afterDuplicates.size() == cleaned.size(), "kept positions do not match the lines");
    for (std::size_t i = 0; i < afterDuplicates.size(); ++i)
        require(nonEmpty[static_cast<std::size_t>(afterDuplicates[i])] == cleaned[i],
                "removeDuplicates reports a wrong position");

    // Uniqueness is tested on the decoded code field, so two lines with different phrases but one
    // code still collide.
    std::set<QString> codes;
    for (const std::string& line : cleaned) {
        const auto fields = referenceFields(line);
        require(fields.has_value(), "a line that is not well-formed survived the clean-up");
        require(isWellFormed(line), "the clean-up kept a line it calls not well-formed");
        require(codes.insert((*fields)[1]).second, "two lines share a code after the clean-up");
    }
    // The reference starts from the lines as read, so the two clean-up steps together must equal
    // its single pass.
    requireSameLines(cleaned, referenceCleanUp(read), "clean-up differs from the reference");

    // The clean-up must reach its end state in one go; otherwise saving an unchanged text twice
    // would change the file.
    PhraseLines again = lines;
    removeEmptyLines(again);
    removeDuplicates(again);
    require(again == lines, "a second clean-up changed the lines");

    requireWrittenFileReadsBack(lines);
}

void checkWubiTable(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = toBytes(data, size);
    WubiTable table;
    try {
        table = parseWubiTable(bytes);
    } catch (const Failure&) {
        require(!isUtf8(bytes), "valid UTF-8 refused");
        return;
    }
    require(isUtf8(bytes), "invalid UTF-8 accepted");

    WubiTable expected;
    // The LF is cut off before decoding, so it can't end up in a field.
    for (std::string line : referenceSplitLines(bytes.toStdString())) {
        if (line.ends_with('\n'))
            line.pop_back();
        const QString decoded = decodeExactly(line);
        const QStringView content = text::trimmed(QStringView(decoded));
        // The "#" test looks at the untrimmed line: a "#" after leading whitespace does not mark a
        // comment here. Emptiness is judged after trimming.
        if (content.isEmpty() || decoded.startsWith(u'#'))
            continue;
        const QList<QStringView> fields = text::splitAtTab(content);
        // Fields after the second are ignored. Counting code points lets a character outside the
        // BMP, two UTF-16 units long, pass as one.
        if (fields.size() < 2 || text::codePointCount(fields[0]) != 1)
            continue;
        qsizetype at = 0;
        const char32_t character = text::nextCodePoint(fields[0], at);
        // insert replaces an earlier value, so of several lines for one character the last gives
        // the code.
        if (isCjkCharacter(character))
            expected.insert(character, fields[1].toString());
    }
    // This loop shows that each expected entry is in the table; the equal sizes required after it
    // then rule out extra ones.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const auto found = table.constFind(it.key());
        require(found != table.cend() && *found == it.value(),
                "Wubi table lacks or differs at U+" + QString::number(it.key(), 16).toStdString());
    }
    require(table.size() == expected.size(), "Wubi table holds entries the reference skips");
    // These rules are tested on the table itself, without relying on the reference.
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        require(isCjkCharacter(it.key()), "a key that is not a CJK character");
        require(!it.value().contains(u'\t') && !it.value().contains(u'\n') &&
                    !it.value().contains(u'\r'),
                "a code holds a TAB or a line end");
    }
}

void checkSettingsReading(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = toBytes(data, size);
    const QTemporaryDir dir;
    requireValid(dir);
    const QString path = dir.filePath(QStringLiteral("config.json"));
    writeRaw(path, bytes);

    // Computed from the input bytes, before the readers touch the file.
    const std::optional<Json> reference = referenceSettings(bytes);
    std::optional<QString> lastFile;
    int formatMode = 0;
    bool lastFileRead = true;
    bool formatModeRead = true;
    try {
        lastFile = settings::readLastFile(path);
    } catch (const Failure&) {
        lastFileRead = false;
    }
    try {
        formatMode = settings::readFormatMode(path);
    } catch (const Failure&) {
        formatModeRead = false;
    }
    // Whether a file is readable at all is a property of the whole document, so one key can't be
    // refused while the other is read.
    require(lastFileRead == formatModeRead, "the two readings disagree on the same file");
    require(readBack(path) == bytes, "reading changed the settings file");
    if (!lastFileRead) {
        // A refusal is accepted if the reference refuses too or the brackets allow for deep
        // nesting.
        require(!reference || mayBeTooDeep(bytes), "a readable settings file refused");
        return;
    }
    // Also guards the dereferences of the reference below.
    require(reference.has_value(), "an unreadable settings file accepted");

    std::optional<QString> expectedLastFile;
    const auto last = reference->find("last_file");
    // An absent key, a value of another type and an empty string all count as no last file, not as
    // an error.
    if (last != reference->end() && last->is_string() && !last->get<std::string>().empty())
        expectedLastFile = decodeExactly(last->get<std::string>());
    require(lastFile == expectedLastFile, "last_file read wrongly");

    // The fallback for an absent key, a value that is not an integer, such as "2" or 2.0, and an
    // integer outside the range of int.
    int expectedMode = 1;
    const auto mode = reference->find("format_mode");
    if (mode != reference->end() && mode->is_number_integer()) {
        // The parser stores non-negative integers unsigned, negative ones signed.
        if (mode->is_number_unsigned()) {
            const auto value = mode->get<std::uint64_t>();
            // Compared before narrowing: 2147483647 is taken as it is, while 2147483648 leaves the
            // mode at 1. Values such as 0 or 7 pass unchanged, as the reader does not limit them
            // to the known modes.
            if (value <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
                expectedMode = static_cast<int>(value);
        } else {
            // Negative numbers need the lower bound as well; -3 fits and is expected back as -3.
            const auto value = mode->get<std::int64_t>();
            if (value >= std::numeric_limits<int>::min() &&
                value <= std::numeric_limits<int>::max())
                expectedMode = static_cast<int>(value);
        }
    }
    require(formatMode == expectedMode, "format_mode read wrongly");
}

void checkSettingsUpdate(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = toBytes(data, size);
    const QTemporaryDir dir;
    requireValid(dir);
    const QString path = dir.filePath(QStringLiteral("config.json"));
    writeRaw(path, bytes);

    // A mode outside 1 to 3 now and then, as a hand-edited file can hold.
    const int mode = static_cast<int>(size % 7) - 2;
    // Backslash, quotation mark and TAB must be escaped in JSON, and the Chinese characters must
    // pass through UTF-8, so the value comes back intact only if both work.
    const QString lastFile = QStringLiteral(u"D:\\Rime 词库\\\"custom\"\t.txt");

    // Taken before the update, as the state that everything except the changed key is compared
    // with.
    const std::optional<Json> before = referenceSettings(bytes);
    try {
        settings::storeFormatMode(path, mode);
    } catch (const Failure&) {
        // A refused update must leave the user's file byte for byte as it was, even if it is not
        // valid JSON.
        require(readBack(path) == bytes, "a failed update changed the settings file");
        require(!before || mayBeTooDeep(bytes), "a readable settings file not updated");
        return;
    }
    require(before.has_value(), "an unreadable settings file overwritten");

    const Json afterMode = requireUpdateKeptTheRest(path, *before, "format_mode", Json(mode));
    require(settings::readFormatMode(path) == mode, "stored format_mode reads back wrongly");

    // Not inside a try: the file now holds what the first update wrote, so a Failure here is not
    // accepted as a refusal.
    settings::storeLastFile(path, lastFile);
    // Compared with the state after the first update, so the new format_mode belongs to what must
    // stay unchanged.
    requireUpdateKeptTheRest(path, afterMode, "last_file", Json(lastFile.toStdString()));
    require(settings::readLastFile(path) == lastFile, "stored last_file reads back wrongly");
    require(settings::readFormatMode(path) == mode, "storing last_file lost format_mode");
}

void checkFormatText(const std::uint8_t* data, std::size_t size)
{
    // The first byte holds the choices for the run, so at least one is needed.
    if (size == 0)
        return;
    // Modes 1 to 3, and now and then a stored mode outside them.
    static constexpr int kModes[] = {1, 2, 3, 1, 2, 3, 0, 5};
    // Bits 0 to 2 pick the mode and bit 3 the UTF-16 reading. The byte 0x09 gives index 1, mode 2,
    // with the rest read as UTF-16 units.
    const int mode = kModes[data[0] & 7];
    const QString text = decodeTextBox(data + 1, size - 1, (data[0] & 8) != 0);

    const QString formatted = format_text(text, mode);
    require(!formatted.contains(u'\n'), "formatted text holds an LF");
    require(!formatted.contains(u'\t'), "formatted text holds a TAB");
    require(!formatted.contains(QStringLiteral("  ")), "formatted text holds two spaces");
    // Checked after the general rules; the checks below assume a known mode.
    if (mode < 1 || mode > 3) {
        require(formatted.isEmpty(), "a mode outside 1 to 3 gave text");
        return;
    }
    // Only the indentation of mode 2 may stand before the text; nothing after it.
    const QStringView body = mode == 2 && formatted.startsWith(u"\u3000\u3000")
                                 ? QStringView(formatted).sliced(2)
                                 : QStringView(formatted);
    require(text::trimmed(body) == body, "formatted text starts or ends with whitespace");
    // The result may be empty for text that is not: "12" is a number alone, so it is dropped and
    // no line is left to indent.
    require(formatted.isEmpty() || mode != 2 || formatted.startsWith(u"\u3000\u3000"),
            "mode 2 left the first line unindented");
    // Text ending in a number is exempt: in mode 1 "x 1 2" becomes "x 1", and a second pass would
    // make it "x". Otherwise the paragraph separators keep the result a single line, and its outer
    // indentation is trimmed and put back.
    if (!endsWithNumber(formatted))
        require(format_text(formatted, mode) == formatted,
                "formatting a formatted text again changed it");
}

void checkPhraseCounts(const std::uint8_t* data, std::size_t size)
{
    // Lines as the editor or a read can hold them: valid UTF-8, duplicates and all.
    const QByteArray bytes =
        decodeExactly(std::string_view(reinterpret_cast<const char*>(data), size)).toUtf8();
    PhraseLines lines;
    std::set<std::string> firstFields;
    // Cuts after each LF and leaves the LF in the line. A CR stays an ordinary character here,
    // unlike in the file reader.
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // Without a further LF the line runs to the end of the bytes; this also makes the loop
        // end.
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArray line = bytes.sliced(start, end - start);
        lines.append(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
        const QString decoded = decodeExactly(line.toStdString());
        const QStringView trimmedLine = text::trimmed(QStringView(decoded));
        const qsizetype tab = trimmedLine.indexOf(u'\t');
        // The content counted is the trimmed line up to its first TAB, or all of it if there is
        // none. "a TAB x" and "a TAB y" therefore count once.
        firstFields.insert((tab < 0 ? trimmedLine : trimmedLine.first(tab)).toUtf8().toStdString());
        start = end;
    }

    const PhraseCounts counts = countPhrases(lines);
    require(counts.total == lines.size(), "total is not the number of lines");
    require(counts.distinct <= counts.total, "more distinct contents than lines");
    // An equal count alone could hide two errors that cancel out, so the loop below also looks up
    // each first field.
    require(counts.distinct == static_cast<qsizetype>(firstFields.size()),
            "distinct count differs from the reference");
    for (qsizetype i = 0; i < lines.size(); ++i)
        require(firstFields.contains(std::string(firstField(lines[i]))),
                "a first field the reference does not know");
}

void checkMicrosoftPhrases(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const MicrosoftPhraseRead read = readMicrosoftPhrases(bytes);
    qsizetype stringBytes = 0;
    for (qsizetype i = 0; i < read.entries.size(); ++i) {
        const IncomingEntry& entry = read.entries[i];
        // Two bytes for each UTF-16 unit, with one further unit for each of the two strings. A
        // code of 2 units and a phrase of 3 need 2 * (2 + 3 + 2) = 14 bytes. The sum runs over all
        // entries, so a file can't be made to yield the same bytes again and again.
        stringBytes += 2 * (entry.code.size() + entry.text.size() + 2);
        require(stringBytes <= bytes.size(), "entries that take more bytes than the file");
        require(!entry.code.isEmpty() && !entry.text.isEmpty(), "an empty code or phrase");
        require(entry.codeMustBeLetters, "a code not held to the shortcut rule");
        require(entry.order && *entry.order >= 1 && *entry.order <= 9, "a position outside 1–9");
        // Without text lines, the number of the entry stands in for the source line.
        require(entry.sourceLine == i + 1, "entries not numbered from 1");
        require(entry.text.isValidUtf16() && entry.code.isValidUtf16(), "a lone surrogate");
    }
    // An empty problem means the file was read to its end; entries found before a problem are
    // still returned.
    const bool whole = read.problem.isEmpty();
    require(whole || read.problem.startsWith(QStringLiteral("微软用户自定义短语文件")) ||
                read.problem.startsWith(QStringLiteral("不是微软用户自定义短语文件")),
            "a problem that does not name the file");
    require(isMicrosoftPhraseFile(bytes) || (!whole && read.entries.isEmpty()),
            "read without the signature");
    // A file cut off in the middle must give the leading entries of the full one, unchanged and in
    // order. The sizes are compared first so that std::equal does not run past the longer list's
    // end.
    const MicrosoftPhraseRead half = readMicrosoftPhrases(bytes.first(bytes.size() / 2));
    require(half.entries.size() <= read.entries.size() &&
                std::equal(half.entries.begin(), half.entries.end(), read.entries.begin()),
            "the first half reads other entries");
}

namespace {

// Reads `text` whole and in steps of `budget`; the two readings must agree.
std::pair<QList<IncomingEntry>, QString> readInSteps(const QString& text, SourceFormat format,
                                                     qsizetype budget)
{
    // Each call appends to this list, and the cursor carries the place reached from one call to
    // the next.
    QList<IncomingEntry> entries;
    ReadCursor cursor;
    qsizetype calls = 0;
    while (!cursor.done) {
        readerFor(format)(text, cursor, budget, entries);
        // Turns a reader that would loop forever into a reported failure. A text of 3 units may
        // take at most 5 calls.
        require(++calls <= text.size() + 2, "a reader that does not move on");
    }
    return {entries, cursor.problem};
}

} // namespace

void checkCustomPhrases(const std::uint8_t* data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A text of n units has at most n + 1 lines, so this budget covers it in one step: two LFs
    // make three lines.
    const auto [entries, problem] = readInSteps(text, SourceFormat::CustomPhrase, text.size() + 1);
    require(problem.isEmpty(), "a problem from a reader of lines");
    // Drives the reader directly instead of through readInSteps, since the line count is needed
    // before and after each call.
    for (const qsizetype budget : {1, 3}) {
        QList<IncomingEntry> stepped;
        ReadCursor cursor;
        while (!cursor.done) {
            const qsizetype before = cursor.linesRead;
            readCustomPhrases(text, cursor, budget, stepped);
            require(cursor.linesRead - before <= budget, "a step read more lines than its budget");
        }
        require(stepped == entries, "read in steps, other entries");
    }
    // An upper bound: a CR LF pair is counted twice.
    const qsizetype lines = text.count(u'\n') + text.count(u'\r') + 1;
    // Starting at 0 with a strict comparison makes the first line at least 1 and allows no two
    // entries from one line.
    qsizetype previousLine = 0;
    for (const IncomingEntry& entry : entries) {
        require(entry.sourceLine > previousLine && entry.sourceLine <= lines,
                "source lines out of order or past the end");
        previousLine = entry.sourceLine;
        require(!text::trimmed(entry.text).isEmpty(), "an entry without text");
        // An unreadable entry is still held to the line and text rules above, but it need not have
        // an order or a usable code.
        if (entry.state == SourceState::Unreadable)
            continue;
        require(entry.order.has_value(), "an entry without its order");
        require(!entry.code.isEmpty() && !entry.code.contains(u',') && !entry.code.contains(u'='),
                "a code with the format's separators");
        // Holds in both directions: an entry with order -2 must be switched off unless it is
        // computed, and one with order 2 must not be.
        require((entry.state == SourceState::SwitchedOff) ==
                    (*entry.order < 0 && entry.state != SourceState::Computed),
                "a negative order not switched off");
    }
}

void checkTextReplacements(const std::uint8_t* data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto whole = readInSteps(text, SourceFormat::TextReplacements, text.size() + 1);
    // A budget of 1 stops the reader as often as possible, so state lost between calls shows up as
    // a difference.
    const auto stepped = readInSteps(text, SourceFormat::TextReplacements, 1);
    // Compares the pairs, so the problem text must agree as well as the entries.
    require(stepped == whole, "read an entry at a time, other entries or another problem");
    const auto& [entries, problem] = whole;
    // No entity is expanded: the entries hold no more than the document.
    qsizetype held = 0;
    for (const IncomingEntry& entry : entries) {
        held += entry.text.size() + entry.code.size();
        require(entry.codeMustBeLetters, "a shortcut not held to the shortcut rule");
        require(entry.order && *entry.order >= 1, "an order below 1");
        require(entry.sourceLine >= 1, "an entry without its line");
    }
    // The allowance is 16 units for each entry: three entries from a document of 100 units may
    // hold 148 in total.
    require(held <= text.size() + 16 * entries.size(), "entries larger than the document");
    // The reason is the user's language; the parser's own words may follow.
    const QString marker = QStringLiteral("读到这里为止：");
    const qsizetype at = problem.indexOf(marker);
    // Without the marker there is no parser fault to explain, and the reason is not checked.
    if (at >= 0) {
        const QStringView reason = QStringView(problem).sliced(at + marker.size());
        // Emptiness is tested first because front needs a character. The bound keeps out ASCII, so
        // an untranslated English message fails.
        require(!reason.isEmpty() && reason.front().unicode() >= 0x3000,
                "an XML fault without a Chinese reason");
    }
}

void checkTextDecoding(const std::uint8_t* data, std::size_t size)
{
    // One byte is spent on the choice of encoding; the text itself may be empty.
    if (size == 0)
        return;
    const QList<text::TextEncoding>& encodings = text::knownEncodings();
    const QByteArrayView bytes(data + 1, static_cast<qsizetype>(size - 1));
    // The first byte picks the encoding, or leaves it to the detection.
    const std::size_t pick = data[0] % (encodings.size() + 1);
    // With n known encodings the remainder runs from 0 to n, and n stands for detection. The last
    // value must be caught here, as it is no valid index of the list.
    const text::TextEncoding encoding = pick == static_cast<std::size_t>(encodings.size())
                                            ? text::detectEncoding(bytes)
                                            : encodings[static_cast<qsizetype>(pick)];
    // Support for GB18030 depends on the system, so its absence ends the run without a verdict.
    if (encoding == text::TextEncoding::Gb18030 && !text::gb18030Supported())
        return;
    QString decoded;
    try {
        decoded = text::decodeText(bytes, encoding);
    } catch (const Failure& failure) {
        // The message is shown to a user, so it has to open by naming the file or the system.
        require(failure.description().startsWith(QStringLiteral("文件")) ||
                    failure.description().startsWith(QStringLiteral("此系统")),
                "a refusal that does not say what is wrong with the file");
        return;
    }
    require(decoded.isValidUtf16(), "a lone surrogate decoded");
    require(!decoded.contains(QChar(0)), "a NUL decoded");
    // UTF-8 and UTF-16 give back their bytes, less the byte-order mark.
    QByteArray again;
    switch (encoding) {
    case text::TextEncoding::Utf8:
    case text::TextEncoding::Utf8WithBom:
        again = decoded.toUtf8();
        break;
    case text::TextEncoding::Utf16LE:
        // A QStringEncoder writes no byte-order mark unless told to, so the result holds the text
        // alone.
        again = QStringEncoder(QStringConverter::Utf16LE).encode(decoded);
        break;
    case text::TextEncoding::Utf16BE:
        again = QStringEncoder(QStringConverter::Utf16BE).encode(decoded);
        break;
    case text::TextEncoding::Gb18030:
        // No bytes are compared for GB18030; the checks on the decoded text above are all that
        // apply.
        return;
    }
    // Whatever is missing must be at the front, and at most the 3 bytes of a UTF-8 mark. EF BB BF
    // 41 decodes to "A", which encodes to 41 and leaves 3 bytes over. Replaced or dropped
    // characters would break the match.
    require(bytes.endsWith(again) && bytes.size() - again.size() <= 3,
            "decoded text that does not encode back to the bytes");
}

std::span<const Target> allTargets()
{
    // Static, so the returned span stays valid after the call. A check has to be entered here to
    // be found through this table.
    static constexpr Target kTargets[] = {
        {"phrase_file_reading", &checkPhraseFileReading},
        {"save_round_trip", &checkSaveRoundTrip},
        {"wubi_table", &checkWubiTable},
        {"settings_reading", &checkSettingsReading},
        {"settings_update", &checkSettingsUpdate},
        {"format_text", &checkFormatText},
        {"phrase_counts", &checkPhraseCounts},
        {"microsoft_phrases", &checkMicrosoftPhrases},
        {"custom_phrases", &checkCustomPhrases},
        {"text_replacements", &checkTextReplacements},
        {"text_decoding", &checkTextDecoding},
    };
    return kTargets;
}

// Catches broken properties alone; another exception that leaves a check goes on to the caller.
int runForFuzzer(Check check, const std::uint8_t* data, std::size_t size)
{
    try {
        check(data, size);
    } catch (const PropertyViolation& violation) {
        // Printed before the abort, which does not return. The fuzzer takes the abort as a crash
        // and keeps the input that caused it.
        std::fprintf(stderr, "property broken: %s\n", violation.what.c_str());
        std::abort();
    }
    // libFuzzer expects 0 from an ordinary run, also when the check returned early.
    return 0;
}

} // namespace tovalune::fuzzing
