#include "wubi/wubi_table.h"

#include "base/atomic_file.h"
#include "base/failure.h"
#include "base/text_lines.h"
#include "base/unicode_text.h"

#include <QUtf8StringView>

#include <algorithm>
#include <string_view>
#include <vector>

namespace tovalune {

namespace {

// The CJK range holds this many code points, so no table ever needs more entries.
constexpr qsizetype kCjkCharacterCount = 0x9FFF - 0x4E00 + 1;

// The character of a field that is exactly one code point in U+4E00..U+9FFF, else 0.
// Every such code point takes three bytes in UTF-8 (lead bytes E4 to E9).
char32_t singleCjkCharacter(std::string_view field)
{
    if (field.size() != 3)
        return 0;
    const auto b0 = static_cast<unsigned char>(field[0]);
    const auto b1 = static_cast<unsigned char>(field[1]);
    const auto b2 = static_cast<unsigned char>(field[2]);
    if ((b0 & 0xF0) != 0xE0)
        return 0;
    const char32_t c = (char32_t(b0 & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | (b2 & 0x3F);
    return isCjkCharacter(c) ? c : 0;
}

} // namespace

WubiTable parseWubiTable(QByteArrayView bytes)
{
    if (!QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8())
        throw Failure(text::describeInvalidUtf8(bytes, QStringLiteral("五笔码表")));

    // The last code of each character, found first as views into the file: most
    // characters are listed several times, and only the code that wins becomes a string.
    std::vector<std::string_view> codes(static_cast<std::size_t>(kCjkCharacterCount));
    std::vector<bool> listed(static_cast<std::size_t>(kCjkCharacterCount), false);
    text::forEachLine(
        std::string_view(bytes.data(), bytes.size()), [&](std::string_view line, bool) {
            const std::string_view content = text::trimmed(line);
            if (content.empty() || line.front() == '#')
                return true;
            const std::size_t firstTab = content.find('\t');
            if (firstTab == std::string_view::npos)
                return true;
            const char32_t character = singleCjkCharacter(content.substr(0, firstTab));
            if (character == 0)
                return true;
            // The code ends at the next TAB; whitespace inside it stays.
            const std::string_view rest = content.substr(firstTab + 1);
            const auto slot = static_cast<std::size_t>(character - 0x4E00);
            codes[slot] = rest.substr(0, rest.find('\t'));
            listed[slot] = true;
            return true;
        });

    WubiTable table;
    table.reserve(static_cast<qsizetype>(std::count(listed.begin(), listed.end(), true)));
    for (std::size_t slot = 0; slot < codes.size(); ++slot) {
        if (listed[slot])
            table.insert(char32_t(0x4E00 + slot), text::fromUtf8(codes[slot]));
    }
    return table;
}

WubiTable readWubiTable(const QString& path)
{
    return parseWubiTable(readWholeFile(path));
}

QList<char32_t> get_valid_chars(QStringView text, qsizetype count)
{
    QList<char32_t> characters;
    for (qsizetype i = 0; i < text.size() && characters.size() < count;) {
        const char32_t c = text::nextCodePoint(text, i);
        if (isCjkCharacter(c))
            characters.append(c);
    }
    return characters;
}

} // namespace tovalune
