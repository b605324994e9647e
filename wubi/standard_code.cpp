/*
 * Looks up every character of a word first, stopping at the first one without a usable code, and
 * then joins leading keys according to the word's length.
 */
#include "wubi/standard_code.h"

#include "base/unicode_text.h"

#include <QList>

namespace tovalune {


StandardCode standardWordCode(QStringView word, const WubiTable& table)
{
    const QStringView content = text::trimmed(word);
    QList<char32_t> characters;
    QList<const QString*> codes;
    for (qsizetype i = 0; i < content.size();) {
        const char32_t c = text::nextCodePoint(content, i);
        const auto found = table.constFind(c);
        // An empty code has no key to give.
        if (found == table.cend() || found->isEmpty())
            return {std::nullopt, c};
        characters.append(c);
        // The pointers refer to strings inside the table, which stays unchanged during the call.
        codes.append(&found.value());
    }
    // An empty word has no code and leaves missing at 0, since no character is to blame.
    if (characters.isEmpty())
        return {};
    if (characters.size() == 1)
        return {*codes.front(), 0};

    // Which character and how many keys, position by position.
    struct Take {
        qsizetype character;
        int keys;
    };
    // With six characters last is 5, so the keys come from positions 0, 1, 2 and 5.
    const qsizetype last = characters.size() - 1;
    QList<Take> takes;
    if (characters.size() == 2)
        takes = {{0, 2}, {1, 2}};
    else if (characters.size() == 3)
        takes = {{0, 1}, {1, 1}, {2, 2}};
    else
        takes = {{0, 1}, {1, 1}, {2, 1}, {last, 1}};

    QString code;
    for (const Take& take : takes)
        code += text::leadingCodePoints(*codes[take.character], take.keys);
    return {code, 0};
}

} // namespace tovalune
