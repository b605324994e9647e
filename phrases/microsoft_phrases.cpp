/*
 * Converts between the mschxudp binary format and the program's phrase entries. Reading validates
 * the header, picks a layout by version, then follows the offset table and has each entry checked
 * and decoded; the first bad entry ends the reading, and those before it are still returned beside
 * the problem. Writing goes the other way round: the entry area is built first, because the header
 * and offset table in front of it need its size and offsets. Both directions share the layout
 * constants, and nothing is kept between calls.
 */
#include "phrases/microsoft_phrases.h"

#include "base/unicode_text.h"

#include <QtEndian>

#include <optional>

namespace tovalune {

namespace {

constexpr QByteArrayView kMagic("mschxudp");
constexpr qsizetype kHeaderSize = 0x40;
constexpr quint32 kNewerVersion = 0x00600002;
// Written into each entry at byte 7; the reader does not look at that byte.
constexpr quint8 kPhraseFlag = 0x06;
constexpr int kMaxPosition = 9;

// Where the header fields sit in one version of the format, as offsets from the start of the file,
// and the length of an entry's fixed part before its code.
struct Layout {
    qsizetype tableAt;
    qsizetype startAt;
    qsizetype endAt;
    qsizetype countAt;
    quint16 entryHeader;
};

// The newer header has one more 32-bit field after the version, so its four fields sit 4 bytes
// further on than the older one's.
constexpr Layout kNewer{0x10, 0x14, 0x18, 0x1C, 16};
constexpr Layout kOlder{0x0C, 0x10, 0x14, 0x18, 8};

// Does no bounds check: the caller must have made sure that 4 bytes from `at` lie inside `bytes`.
// The offset need not be aligned.
quint32 u32At(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

quint16 u16At(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.data() + at);
}

// Only the digits are made upper case, as the prefix is joined on afterwards: 76 gives 0x4C.
QString hex(qsizetype offset)
{
    return QStringLiteral("0x") + QString::number(offset, 16).toUpper();
}

// The UTF-16LE string from `from` up to its zero unit, which must come before `limit`;
// `end` gets the offset after that unit.
std::optional<QString> stringAt(QByteArrayView bytes, qsizetype from, qsizetype limit,
                                qsizetype& end)
{
    QString s;
    // Both bytes of a unit must lie before the limit, so a single odd byte left at the end is
    // never read. Running out of room gives nullopt, while a zero unit at once gives an empty
    // string.
    for (qsizetype at = from; at + 2 <= limit; at += 2) {
        const char16_t unit = u16At(bytes, at);
        if (unit == 0) {
            end = at + 2;
            return s;
        }
        s += QChar(unit);
    }
    return std::nullopt;
}

// Reads the entry at `at`; a problem when it does not fit. Its strings must end before
// `budgetEnd` (at most `areaEnd`): the room the entries before it left in the area.
QString readEntry(QByteArrayView bytes, const Layout& layout, qsizetype at, qsizetype areaEnd,
                  qsizetype budgetEnd, IncomingEntry& entry, qsizetype& entryEnd)
{
    // Has to come first: the fixed-offset reads below, up to byte 6, rely on the whole entry
    // header being inside the area.
    if (at + layout.entryHeader > areaEnd)
        return QStringLiteral("条目头超出条目区（到 %1 为止）").arg(hex(areaEnd));
    if (u16At(bytes, at) != layout.entryHeader || u16At(bytes, at + 2) != layout.entryHeader)
        return QStringLiteral("条目头的长度不是 %1").arg(layout.entryHeader);
    const qsizetype phraseAt = at + u16At(bytes, at + 4);
    const int position = static_cast<quint8>(bytes[at + 6]);
    if (position < 1 || position > kMaxPosition)
        return QStringLiteral("候选位置 %1 不在 1–9 之间").arg(position);
    // The code needs at least its zero unit, hence the 2. In the newer layout the phrase can start
    // no earlier than byte 18, and that would mean an empty code, which is refused further down.
    if (phraseAt < at + layout.entryHeader + 2 || phraseAt >= areaEnd)
        return QStringLiteral("短语的位置 %1 不在这一条里").arg(hex(phraseAt));
    qsizetype codeEnd = 0;
    const std::optional<QString> code = stringAt(bytes, at + layout.entryHeader, phraseAt, codeEnd);
    // The code's zero unit must be the last thing before the phrase. An earlier zero unit, a
    // missing one or an odd phrase offset all fail here.
    if (!code || codeEnd != phraseAt)
        return QStringLiteral("编码的结尾与短语的位置 %1 不符").arg(hex(phraseAt));
    qsizetype phraseEnd = 0;
    const std::optional<QString> phrase =
        stringAt(bytes, phraseAt, std::min(areaEnd, budgetEnd), phraseEnd);
    // When the budget ends before the area does, the phrase ran out of budget, so the message
    // speaks of overlap and not of a missing end.
    if (!phrase && budgetEnd < areaEnd)
        return QStringLiteral("条目与前面的条目重叠：所有条目加起来已超出条目区的大小");
    if (!phrase)
        return QStringLiteral("从 %1 起的短语在条目区结束前没有结尾").arg(hex(phraseAt));
    if (code->isEmpty() || phrase->isEmpty())
        return code->isEmpty() ? QStringLiteral("编码为空") : QStringLiteral("短语为空");
    if (!QStringView(*code).isValidUtf16() || !QStringView(*phrase).isValidUtf16())
        return QStringLiteral("编码或短语含有不成对的 UTF-16 代理项");
    // The entry is filled only after every check has passed. Its weight is not set here, since the
    // format gives a position only.
    entry.code = *code;
    entry.text = *phrase;
    entry.order = position;
    entry.codeMustBeLetters = true;
    entryEnd = phraseEnd;
    return {};
}

} // namespace

bool isMicrosoftPhraseFile(QByteArrayView bytes)
{
    return bytes.startsWith(kMagic);
}

MicrosoftPhraseRead readMicrosoftPhrases(QByteArrayView bytes)
{
    MicrosoftPhraseRead read;
    const QString kind = QStringLiteral("微软用户自定义短语文件");
    if (!isMicrosoftPhraseFile(bytes)) {
        read.problem = QStringLiteral("不是%1：开头不是 mschxudp").arg(kind);
        return read;
    }
    // The magic alone can match a file of 8 bytes; from here on all header fields can be read
    // without further checks.
    if (bytes.size() < kHeaderSize) {
        read.problem = QStringLiteral("%1的文件头不完整：只有 %2 字节，应有 %3 字节")
                           .arg(kind)
                           .arg(bytes.size())
                           .arg(kHeaderSize);
        return read;
    }
    const quint32 version = u32At(bytes, 0x08);
    if (version != kNewerVersion && version != 1) {
        read.problem = QStringLiteral("%1的版本 %2（位置 0x8）不认识").arg(kind, hex(version));
        return read;
    }
    const Layout& layout = version == kNewerVersion ? kNewer : kOlder;
    const qsizetype size = bytes.size();
    const qsizetype table = u32At(bytes, layout.tableAt);
    const qsizetype start = u32At(bytes, layout.startAt);
    const qsizetype end = u32At(bytes, layout.endAt);
    const qsizetype count = u32At(bytes, layout.countAt);
    const auto headerField = [&](qsizetype at, const QString& what) {
        return QStringLiteral("%1的文件头（位置 %2）：%3").arg(kind, hex(at), what);
    };
    if (table < kHeaderSize || table > size) {
        read.problem = headerField(
            layout.tableAt, QStringLiteral("偏移表位置 %1 不在文件头之后的文件中").arg(hex(table)));
        return read;
    }
    if (start < table || start > size) {
        read.problem = headerField(
            layout.startAt, QStringLiteral("条目区起点 %1 不在偏移表之后的文件中").arg(hex(start)));
        return read;
    }
    if (end < start) {
        read.problem =
            headerField(layout.endAt, QStringLiteral("条目区终点 %1 在起点之前").arg(hex(end)));
        return read;
    }
    // A cut-off file: the entries that lie whole before the cut are still read.
    const qsizetype areaEnd = std::min(end, size);
    QString lateProblem;
    if (end > size)
        lateProblem = QStringLiteral("%1在 %2 处截断，文件头说条目区到 %3 为止")
                          .arg(kind, hex(size), hex(end));
    // The table is taken to fill the space up to the entry area. From 0x40 to 0x4A there is room
    // for 2 offsets with 2 bytes over, which counts as a mismatch even if the header says 2.
    const qsizetype tableRoom = (start - table) / 4;
    if (count != tableRoom || (start - table) % 4 != 0)
        lateProblem = headerField(
            layout.countAt,
            QStringLiteral("条目数 %1 与偏移表（%2 到 %3，可放 %4 条）不符")
                .arg(QString::number(count), hex(table), hex(start), QString::number(tableRoom)));
    // Taking the smaller number keeps every offset read below inside the table. A count mismatch
    // is reported only after these entries are read, and it replaces a truncation message.
    const qsizetype readable = std::min(count, tableRoom);
    // Each entry has bytes of its own in the area: an offset table that points many
    // times at the same bytes would otherwise make one small file give gigabytes of
    // phrases. So the entries read may take no more bytes than the area holds, and none
    // is allocated before its bytes are counted.
    const qsizetype smallestEntry = layout.entryHeader + 8;
    // The smallest entry has one unit and a zero unit in each string, 8 bytes after its header.
    // The reservation is thus bounded by the area's size, whatever count the header claims.
    read.entries.reserve(std::min(readable, (areaEnd - start) / smallestEntry));
    qsizetype areaLeft = areaEnd - start;
    for (qsizetype i = 0; i < readable; ++i) {
        const qsizetype at = start + u32At(bytes, table + 4 * i);
        IncomingEntry entry;
        entry.sourceLine = i + 1;
        qsizetype entryEnd = at;
        QString problem =
            at >= areaEnd ? QStringLiteral("偏移 %1 在条目区（%2 到 %3）之外")
                                .arg(hex(at), hex(start), hex(areaEnd))
                          : readEntry(bytes, layout, at, areaEnd, at + areaLeft, entry, entryEnd);
        if (!problem.isEmpty()) {
            read.problem = QStringLiteral("%1第 %2 条（位置 %3）：%4，读到这里为止")
                               .arg(kind, QString::number(i + 1), hex(at), problem);
            return read;
        }
        // Cannot go below zero, as the phrase had to end within `at + areaLeft`. With an area of
        // 100 bytes and offsets that all point at one 40-byte entry at its start, 60 and then 20
        // bytes are left, and the third read fails.
        areaLeft -= entryEnd - at;
        read.entries.append(std::move(entry));
    }
    read.problem = lateProblem;
    return read;
}

namespace {

void appendU16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendU32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendString(QByteArray& out, const QString& s)
{
    for (const QChar c : s)
        appendU16(out, c.unicode());
    appendU16(out, 0);
}

} // namespace

ExportedFile renderMicrosoftPhrases(const PhraseLines& lines, quint32 timestamp)
{
    ExportedFile file;
    QByteArray entries;
    QList<quint32> offsets;
    for (const ExportGroup& group : exportGroups(lines)) {
        int position = 0;
        for (const QString& text : group.texts) {
            QString why;
            // The checks run in this order, so a multi-line text is reported as such even when
            // nine candidates are already written. A zero unit would end the string early for a
            // reader, and the phrase offset must fit 16 bits, which allows codes of up to 32758
            // units.
            if (text.contains(QChar(text::kParagraphSeparator)))
                why = QStringLiteral("多行短语，微软输入法的短语只有一行");
            else if (position == kMaxPosition)
                why = QStringLiteral("同一编码最多 9 个候选");
            else if (text.contains(QChar(0)) || group.code.contains(QChar(0)))
                why = QStringLiteral("含有空字符");
            else if (kNewer.entryHeader + 2 * (group.code.size() + 1) > 0xFFFF)
                why = QStringLiteral("编码太长");
            if (!why.isEmpty()) {
                file.leftOut.append(leftOutEntry(group.code, text, why));
                continue;
            }
            // Counted only for texts that are written, so positions have no gaps: if the second of
            // three texts is left out, the third gets position 2.
            ++position;
            // Must be taken before the entry is appended; it is relative to the entry area, as the
            // offset table requires.
            offsets.append(static_cast<quint32>(entries.size()));
            appendU16(entries, kNewer.entryHeader);
            appendU16(entries, kNewer.entryHeader);
            // The phrase follows the header, the code and the code's zero unit: for a code of two
            // letters, 16 + 2 * 3 = 22.
            appendU16(entries,
                      static_cast<quint16>(kNewer.entryHeader + 2 * (group.code.size() + 1)));
            entries.append(static_cast<char>(position));
            entries.append(static_cast<char>(kPhraseFlag));
            entries.append(8, '\0');
            appendString(entries, group.code);
            appendString(entries, text);
        }
    }
    file.entries = offsets.size();
    // The offset table follows the header directly, 4 bytes an entry: three entries put the area
    // at 64 + 12 = 76.
    const auto start = static_cast<quint32>(kHeaderSize + 4 * offsets.size());
    QByteArray& out = file.bytes;
    out.reserve(start + entries.size());
    out.append(kMagic.data(), kMagic.size());
    appendU32(out, kNewerVersion);
    appendU32(out, 1);
    appendU32(out, kHeaderSize);
    appendU32(out, start);
    appendU32(out, static_cast<quint32>(start + entries.size()));
    appendU32(out, static_cast<quint32>(offsets.size()));
    appendU32(out, timestamp);
    // The fields so far take 36 bytes; 28 zeros fill the header up to 0x40, where the offset table
    // was declared to begin.
    out.append(kHeaderSize - out.size(), '\0');
    for (const quint32 offset : offsets)
        appendU32(out, offset);
    out.append(entries);
    return file;
}

} // namespace tovalune
