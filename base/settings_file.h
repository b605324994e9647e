#pragma once

// The settings file config.json: one JSON object whose keys keep their order. The
// program reads `last_file` and `format_mode` and carries every other key over.

#include <QString>

#include <optional>

namespace tovalune::settings {

// Reads `last_file`: its value when it is non-empty text, else nothing. Throws Failure
// when the file cannot be read, is not UTF-8, starts with a byte-order mark, is not
// JSON or is not an object.
std::optional<QString> readLastFile(const QString& configPath);

// Reads `format_mode`: the stored integer, or 1 when the key is absent or does not hold
// an integer that fits an int. Throws Failure as readLastFile does.
int readFormatMode(const QString& configPath);

// The settings update: reads the file when it exists (a failure there throws and
// nothing is written), sets the one key in place or appends it, and replaces the file
// atomically in the written form (two-space indent, non-ASCII unescaped, CR LF, no
// line break after the closing brace). Throws Failure on any failure.
void storeLastFile(const QString& configPath, const QString& lastFile);
void storeFormatMode(const QString& configPath, int mode);

// The options that features add beside those two keys. A key that is absent or holds a
// value of another type reads as `fallback`; failures throw as readLastFile does.
bool readBool(const QString& configPath, const char* key, bool fallback);
int readInt(const QString& configPath, const char* key, int fallback);
void storeBool(const QString& configPath, const char* key, bool value);
void storeInt(const QString& configPath, const char* key, int value);

} // namespace tovalune::settings
