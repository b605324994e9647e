#pragma once

// What must hold for every input that a parser of outside input can meet. The fuzz
// targets run these checks on each generated input, and the regression test replays the
// inputs that once broke them, so each property is written once.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tovalune::fuzzing {

// Thrown by a check when an input breaks a property; the fuzz targets turn it into
// abort() so that libFuzzer keeps the input.
struct PropertyViolation {
    std::string what;
};

using Check = void (*)(const std::uint8_t* data, std::size_t size);

// The reading rule on a file's bytes: refused exactly when they are not UTF-8; the same
// lines as a plain reference reading; written and read back, the same lines.
void checkPhraseFileReading(const std::uint8_t* data, std::size_t size);

// The save clean-up, then the writing rule: only well-formed lines with unique codes,
// as a plain reference keeps them; a second clean-up changes nothing; the file written
// reads back as the same lines.
void checkSaveRoundTrip(const std::uint8_t* data, std::size_t size);

// The Wubi table parser against a plain reference of its line rules.
void checkWubiTable(const std::uint8_t* data, std::size_t size);

// The settings reading rule on a config.json holding the input.
void checkSettingsReading(const std::uint8_t* data, std::size_t size);

// The settings update on a config.json holding the input: an unreadable file is left
// as it was; otherwise the one key gets its value and every other key and value stays.
void checkSettingsUpdate(const std::uint8_t* data, std::size_t size);

// format_text: the first byte picks the mode and how the rest is decoded.
void checkFormatText(const std::uint8_t* data, std::size_t size);

// The counts of a list of lines split from the input, against a std::set reference.
void checkPhraseCounts(const std::uint8_t* data, std::size_t size);

// Microsoft's user-defined phrase file: every entry read has a code held to the shortcut
// rule, a phrase and a position 1–9, numbered from 1; the entries' strings take no more
// bytes than the file; a reading that stops early says why; the file cut in half reads as
// a beginning of the same entries.
void checkMicrosoftPhrases(const std::uint8_t* data, std::size_t size);

// The "code,order=text" reader on the input as UTF-8: read whole and in steps of one and
// three lines, the same entries, no step past its budget; entries in line order, each
// with a text, and a usable one with its order and a code without the separators.
void checkCustomPhrases(const std::uint8_t* data, std::size_t size);

// The text replacement reader on the input as UTF-8: read whole and an entry at a time,
// the same entries and problem; no entity expanded; an XML fault told in Chinese.
void checkTextReplacements(const std::uint8_t* data, std::size_t size);

// The decoder of other programs' text: the first byte picks the encoding (or detection).
// Refused with a description, or valid UTF-16 without NUL that (UTF-8, UTF-16) encodes
// back to the bytes.
void checkTextDecoding(const std::uint8_t* data, std::size_t size);

struct Target {
    const char* name; // the fuzz target's name, and its folder of corpus and regressions
    Check check;
};

// Every target, for the regression test.
std::span<const Target> allTargets();

// LLVMFuzzerTestOneInput's body: runs the check, prints a broken property and aborts.
int runForFuzzer(Check check, const std::uint8_t* data, std::size_t size);

} // namespace tovalune::fuzzing
