#pragma once

// Text rules shared by every subsystem. Strings are handled as sequences of code
// points, and "whitespace" is the fixed set below, not QChar::isSpace: it decides what
// trimming removes from phrase lines and typed text.

#include <QList>
#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

namespace tovalune::text {

inline constexpr char32_t kTab = U'\t';
inline constexpr char32_t kIdeographicSpace = U'\u3000';
inline constexpr char32_t kParagraphSeparator = U'\u2029';

constexpr bool isWhitespace(char32_t c) noexcept
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// Trimming removes whitespace at both ends.
QStringView trimmed(QStringView s);
std::string_view trimmed(std::string_view utf8);

// Splits at every run of whitespace and drops empty pieces.
QList<QStringView> splitAtWhitespace(QStringView s);

// Splits at every TAB and keeps empty fields (an empty string gives one empty field).
QList<QStringView> splitAtTab(QStringView s);
std::vector<std::string_view> splitAtTab(std::string_view utf8);

qsizetype codePointCount(QStringView s);

// Reads the code point at position i (a UTF-16 index) and moves i past it. A lone
// surrogate is returned as itself.
char32_t nextCodePoint(QStringView s, qsizetype& i);

// One code point as a string.
inline QString fromCodePoint(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// The first `count` code points of `s`, or the whole of `s` when it has fewer.
QStringView leadingCodePoints(QStringView s, qsizetype count);

// QString::fromUtf8 drops a byte-order mark at the start of its input; in a line or a
// field it is a character like any other, and dropping it would change the text.
inline QString fromUtf8(std::string_view utf8)
{
    QString decoded = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (utf8.starts_with("\xEF\xBB\xBF"))
        decoded.prepend(QChar(0xFEFF));
    return decoded;
}

// The UTF-8 bytes of `s`, as the byte-level rules (phrase lines, YAML keys) take text.
inline std::string toUtf8(QStringView s)
{
    return s.toUtf8().toStdString();
}

} // namespace tovalune::text
