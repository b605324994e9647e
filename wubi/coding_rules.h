#pragma once

// The five coding rules: each takes the first N CJK characters of a text and joins a
// fixed number of leading keys from each character's Wubi code.

#include "wubi/wubi_table.h"

#include <QString>

#include <array>
#include <span>

namespace tovalune {

struct CodingRule {
    const char* operationName;          // e.g. "auto_recognize_2chars"
    int characterCount;                 // N
    std::array<int, 4> keysPerPosition; // keys taken from characters 1..N
    const char16_t* tooFewWarning;      // shown when the text holds fewer than N
    // Code points (of any kind) the trimmed text needs before adding all codes tries
    // this rule; the rule itself then still needs its N CJK characters.
    qsizetype minimumTextLength;
};

// The rules in the left-to-right order of their buttons.
extern const std::array<CodingRule, 5> kCodingRules;

enum class CodingStop { None, EmptyText, TooFewCharacters, MissingCharacter, EmptyFirstKey };

struct CodingResult {
    CodingStop stop = CodingStop::None;
    QString code;           // the composed code when stop == None
    char32_t character = 0; // the missing character, or the one whose code is empty
};

// Applies `rule` to the text-box content `text` (trimmed inside) with `table`.
CodingResult applyCodingRule(const CodingRule& rule, QStringView text, const WubiTable& table);

// Why a rule stopped with CodingStop::EmptyFirstKey, naming the character; the window
// shows it after its own "failed" text.
QString emptyFirstKeyDescription(char32_t character);

} // namespace tovalune
