#pragma once

// The settings file config.json: one JSON object whose keys keep their order. The
// program reads the keys below and carries every other key over. Their types, ranges and
// defaults are one table in settings_file.cpp; app/app_settings.h is how the window reads
// and changes them.

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace tovalune::settings {

// The keys the program reads.
inline constexpr char kLastFileKey[] = "last_file";
inline constexpr char kFormatModeKey[] = "format_mode";
inline constexpr char kKeepAllEntriesKey[] = "keep_all_entries";
inline constexpr char kDeployAfterSaveKey[] = "deploy_after_save";
inline constexpr char kSyncAfterSaveKey[] = "sync_after_save";
inline constexpr char kBackupCountKey[] = "backup_count";
// Where the user last put the check panel: {"x", "y", "width", "height"}, the position of
// its frame and its size. Absent until the user moves or resizes it.
inline constexpr char kCheckPanelGeometryKey[] = "check_panel_geometry";
// The most copies `backup_count` may keep of each file; each copy is a whole table.
inline constexpr int kMaxBackupCount = 1000;

// Reads `last_file`: its value when it is non-empty text, else nothing. Throws Failure
// when the file cannot be read, is not UTF-8, starts with a byte-order mark, is not
// JSON or is not an object.
std::optional<QString> readLastFile(const QString& configPath);

// Reads `format_mode`: the stored integer (also one outside 1 to 3), or 1 when the key
// is absent or does not hold an integer that fits an int. Throws Failure as readLastFile
// does.
int readFormatMode(const QString& configPath);

// The settings update: reads the file when it exists (a failure there throws and
// nothing is written), sets the one key in place or appends it, and replaces the file
// atomically in the written form (two-space indent, non-ASCII unescaped, CR LF, no
// line break after the closing brace). Throws Failure on any failure.
void storeLastFile(const QString& configPath, const QString& lastFile);
void storeFormatMode(const QString& configPath, int mode);

// The default of a boolean or integer key above: what it reads as when absent or unusable.
bool defaultBool(const char* key);
int defaultInt(const char* key);

// The options that features add beside those two keys. A key that is absent, holds a
// value of another type or a value out of the key's range (a negative `backup_count`)
// reads as its default; failures throw as readLastFile does.
bool readBool(const QString& configPath, const char* key);
int readInt(const QString& configPath, const char* key);
void storeBool(const QString& configPath, const char* key, bool value);
void storeInt(const QString& configPath, const char* key, int value);
// A place on the screen, stored as an object of four integers; nothing when the key is
// absent or unusable (a width or height below 1).
std::optional<QRect> readRect(const QString& configPath, const char* key);
void storeRect(const QString& configPath, const char* key, const QRect& value);

// A key the program reads whose stored value cannot be used.
struct UnusableSetting {
    QString key;
    // The stored value as JSON text, shortened when long.
    QString stored;
    // What the value should be ("0 到 1000 的整数") and what is used instead ("50").
    QString expected;
    QString usedInstead;
};

// Every key the program reads that holds a value of the wrong type or out of range, in
// the file's order. Absent keys are fine. Throws Failure as readLastFile does.
QList<UnusableSetting> unusableSettings(const QString& configPath);

// The report of one: "配置文件中 backup_count 的值 -5 无法使用（应为 0 到 1000 的整数），改用 50".
QString describe(const UnusableSetting& setting);

} // namespace tovalune::settings
