#include "wubi/coding_rules.h"

#include "base/unicode_text.h"

namespace tovalune {

const std::array<CodingRule, 5> kCodingRules = {{
    {"auto_recognize_2chars", 2, {2, 2, 0, 0}, u"文本内容至少需要2个汉字", 2},
    {"auto_recognize_3chars", 3, {2, 2, 2, 0}, u"文本内容至少需要3个汉字", 3},
    {"auto_recognize_4chars_first", 4, {1, 1, 1, 1}, u"文本内容至少要4个汉字", 4},
    {"auto_recognize_4chars", 4, {2, 2, 2, 2}, u"文本内容至少需要4个汉字", 4},
    {"auto_recognize_123chars", 3, {1, 2, 3, 0}, u"文本内容至少需要3个汉字", 3},
}};


CodingResult applyCodingRule(const CodingRule& rule, QStringView text, const WubiTable& table)
{
    const QStringView content = text::trimmed(text);
    if (content.isEmpty())
        return {CodingStop::EmptyText, {}, 0};

    const QList<char32_t> characters = get_valid_chars(content, rule.characterCount);
    if (characters.size() < rule.characterCount)
        return {CodingStop::TooFewCharacters, {}, 0};

    // Every character is looked up before any code is composed, so a missing character
    // is reported even when an earlier one has an empty code.
    std::array<const QString*, 4> codes{};
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const auto found = table.constFind(characters[i]);
        if (found == table.cend())
            return {CodingStop::MissingCharacter, {}, characters[i]};
        codes[static_cast<std::size_t>(i)] = &found.value();
    }

    QString code;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const auto position = static_cast<std::size_t>(i);
        const QString& characterCode = *codes[position];
        const int keys = rule.keysPerPosition[position];
        // A first-key position needs a key to take; the longer positions simply
        // contribute nothing for an empty code.
        if (keys == 1 && characterCode.isEmpty())
            return {CodingStop::EmptyFirstKey, {}, characters[i]};
        code += text::leadingCodePoints(characterCode, keys);
    }
    return {CodingStop::None, code, 0};
}

QString emptyFirstKeyDescription(char32_t character)
{
    return QStringLiteral("字符 '%1' 的五笔编码为空，无法取首码")
        .arg(QString::fromUcs4(&character, 1));
}

} // namespace tovalune
