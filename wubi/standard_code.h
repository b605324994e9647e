#pragma once

// The standard Wubi-86 word code, the code a Wubi typist expects for a word of any length:
// one character, its code in the table; two, the first two keys of each; three, the first
// key of the first and of the second and the first two keys of the third; four and more,
// the first key of the first, second, third and last character.

#include "wubi/wubi_table.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace tovalune {

struct StandardCode {
    // The code, when every character of the word has one.
    std::optional<QString> code;
    // Otherwise the first character the table lacks (or whose code has no key to take).
    char32_t missing = 0;
};

// The standard code of `word`, trimmed first. Every code point of the word counts as a
// character, so a word holding a letter, a digit or punctuation has no code. The table
// keeps each character's last code, which in the installed table is its longest.
StandardCode standardWordCode(QStringView word, const WubiTable& table);

} // namespace tovalune
