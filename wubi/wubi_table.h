#pragma once

// The Wubi-86 code table: one code per CJK character, read once at start-up.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

namespace tovalune {

using WubiTable = QHash<char32_t, QString>;

// A CJK character is a code point from U+4E00 to U+9FFF, both ends included.
constexpr bool isCjkCharacter(char32_t c) noexcept
{
    return c >= 0x4E00 && c <= 0x9FFF;
}

// Parses a whole code table file. Throws Failure when the bytes are not valid UTF-8
// (the description says where); lines that do not qualify are skipped.
WubiTable parseWubiTable(QByteArrayView bytes);

// Reads and parses the file at `path`; throws Failure when it cannot be read or decoded.
WubiTable readWubiTable(const QString& path);

// The first `count` CJK characters of `text`, in text order, repeats included.
QList<char32_t> get_valid_chars(QStringView text, qsizetype count);

} // namespace tovalune
