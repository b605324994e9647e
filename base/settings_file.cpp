#include "base/settings_file.h"

#include "base/atomic_file.h"
#include "base/backup_store.h"
#include "base/failure.h"
#include "base/text_lines.h"
#include "base/unicode_text.h"

#include <QByteArray>
#include <QFileInfo>
#include <QUtf8StringView>

#include <nlohmann/json.hpp>

#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace tovalune::settings {

namespace {

using Json = nlohmann::ordered_json;

enum class Kind { Text, Integer, Boolean, Rectangle };

// Every key the program reads, with the values it can use and what it uses otherwise:
// `fallback` for a boolean (0 or 1) or an integer, the default phrase file for text, the
// default place for a rectangle.
struct KeyRule {
    const char* key;
    Kind kind;
    int minimum;
    int maximum;
    int fallback;
};

const std::vector<KeyRule>& keyRules()
{
    constexpr int kAnyLow = std::numeric_limits<int>::min();
    constexpr int kAnyHigh = std::numeric_limits<int>::max();
    static const std::vector<KeyRule> rules = {
        {kLastFileKey, Kind::Text, 0, 0, 0},
        // A mode outside 1 to 3 is used as stored, with no format button selected.
        {kFormatModeKey, Kind::Integer, kAnyLow, kAnyHigh, 1},
        {kKeepAllEntriesKey, Kind::Boolean, 0, 0, 0},
        {kDeployAfterSaveKey, Kind::Boolean, 0, 0, 0},
        {kSyncAfterSaveKey, Kind::Boolean, 0, 0, 0},
        {kBackupCountKey, Kind::Integer, 0, kMaxBackupCount, BackupStore::kDefaultKeepCount},
        {kCheckPanelGeometryKey, Kind::Rectangle, 0, 0, 0},
    };
    return rules;
}

const KeyRule* ruleFor(const char* key)
{
    for (const KeyRule& rule : keyRules()) {
        if (std::strcmp(rule.key, key) == 0)
            return &rule;
    }
    return nullptr;
}

// The rule of a key the program itself names; asking for another is a programming error.
const KeyRule& knownRule(const char* key)
{
    const KeyRule* rule = ruleFor(key);
    Q_ASSERT(rule != nullptr);
    return rule != nullptr ? *rule : keyRules().front();
}

QString usedInstead(const KeyRule& rule)
{
    switch (rule.kind) {
    case Kind::Text:
        return QStringLiteral("默认短语文件");
    case Kind::Boolean:
        return rule.fallback != 0 ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Integer:
        return QString::number(rule.fallback);
    case Kind::Rectangle:
        return QStringLiteral("默认位置");
    }
    return {};
}

// The parser itself keeps its own stack, but writing and copying a document recurse once
// per level; a settings file has no reason to come near this depth.
constexpr int kMaxNestingDepth = 512;

struct TooDeeplyNested {};

Json parseSettings(const QByteArray& bytes)
{
    // nlohmann skips a leading byte-order mark silently; the file must not have one.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        throw Failure(QStringLiteral("配置文件以 UTF-8 字节顺序标记 (BOM) 开头，无法解析"));
    if (!QUtf8StringView(bytes).isValidUtf8())
        throw Failure(text::describeInvalidUtf8(bytes, QStringLiteral("配置文件")));

    const Json::parser_callback_t limitDepth = [](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth >= kMaxNestingDepth)
            throw TooDeeplyNested{};
        return true;
    };

    Json document;
    try {
        document = Json::parse(bytes.cbegin(), bytes.cend(), limitDepth);
    } catch (const TooDeeplyNested&) {
        throw Failure(QStringLiteral("配置文件嵌套超过 %1 层，无法解析").arg(kMaxNestingDepth));
    } catch (const Json::exception& e) {
        throw Failure(
            QStringLiteral("配置文件不是有效的 JSON（%1）").arg(QString::fromUtf8(e.what())));
    }
    if (!document.is_object())
        throw Failure(QStringLiteral("配置文件的内容不是 JSON 对象"));
    return document;
}

Json readSettings(const QString& configPath)
{
    return parseSettings(readWholeFile(configPath));
}

// nlohmann lays the object out with LF; the file uses CR LF. A raw LF only occurs
// between tokens, since strings escape theirs.
QByteArray writtenForm(const Json& document)
{
    std::string text;
    try {
        text = document.dump(2, ' ', false);
    } catch (const Json::exception& e) {
        throw Failure(QStringLiteral("设置无法写成 JSON（%1）").arg(QString::fromUtf8(e.what())));
    }
    QByteArray bytes = QByteArray::fromStdString(text);
    bytes.replace("\n", "\r\n");
    return bytes;
}

void updateSettings(const QString& configPath, const char* key, Json value)
{
    // An unreadable file throws here, before anything is written, so it is never
    // replaced by a file that lost the user's other keys.
    Json document = QFileInfo::exists(configPath) ? readSettings(configPath) : Json::object();
    document[key] = std::move(value);
    // The file names the phrase table the user works on: theirs alone to read.
    writeFileAtomically(configPath, writtenForm(document), NewFileAccess::OwnerOnly);
}

} // namespace

std::optional<QString> readLastFile(const QString& configPath)
{
    const Json document = readSettings(configPath);
    const auto found = document.find(kLastFileKey);
    if (found == document.end() || !found->is_string())
        return std::nullopt;
    const std::string& value = found->get_ref<const std::string&>();
    if (value.empty())
        return std::nullopt;
    return text::fromUtf8(value);
}

namespace {

std::optional<int> intValue(const Json& value)
{
    if (value.is_number_unsigned()) {
        const auto number = value.get<Json::number_unsigned_t>();
        if (number <= static_cast<Json::number_unsigned_t>(std::numeric_limits<int>::max()))
            return static_cast<int>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<Json::number_integer_t>();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            return static_cast<int>(number);
    }
    return std::nullopt;
}

constexpr const char* kRectangleFields[] = {"x", "y", "width", "height"};

// A rectangle stored as {"x", "y", "width", "height"}, all integers, with a size.
std::optional<QRect> rectValue(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    int numbers[4] = {};
    for (std::size_t i = 0; i < std::size(kRectangleFields); ++i) {
        const auto found = value.find(kRectangleFields[i]);
        if (found == value.end())
            return std::nullopt;
        const std::optional<int> number = intValue(*found);
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    if (numbers[2] < 1 || numbers[3] < 1)
        return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

// Whether `value`, stored under the key of `rule`, is one the program can use.
bool isUsable(const KeyRule& rule, const Json& value)
{
    switch (rule.kind) {
    case Kind::Rectangle:
        return rectValue(value).has_value();
    case Kind::Text:
        return value.is_string();
    case Kind::Boolean:
        return value.is_boolean();
    case Kind::Integer: {
        const std::optional<int> number = intValue(value);
        return number && *number >= rule.minimum && *number <= rule.maximum;
    }
    }
    return false;
}

QString expectedValue(const KeyRule& rule)
{
    switch (rule.kind) {
    case Kind::Text:
        return QStringLiteral("应为文本");
    case Kind::Boolean:
        return QStringLiteral("应为 true 或 false");
    case Kind::Rectangle:
        return QStringLiteral("应为含整数 x、y、width、height 的对象，宽和高至少为 1");
    case Kind::Integer:
        if (rule.minimum == std::numeric_limits<int>::min() &&
            rule.maximum == std::numeric_limits<int>::max())
            return QStringLiteral("应为整数");
        return QStringLiteral("应为 %1 到 %2 的整数")
            .arg(QString::number(rule.minimum), QString::number(rule.maximum));
    }
    return {};
}

// A stored value as the user wrote it, near enough: compact JSON, cut after 40 code
// points.
QString storedText(const Json& value)
{
    constexpr qsizetype kLongest = 40;
    QString text;
    try {
        text = text::fromUtf8(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    } catch (const Json::exception&) {
        return QStringLiteral("（无法显示）");
    }
    if (text::codePointCount(text) <= kLongest)
        return text;
    return text::leadingCodePoints(text, kLongest).toString() + QStringLiteral("…");
}

} // namespace

QList<UnusableSetting> unusableSettings(const QString& configPath)
{
    const Json document = readSettings(configPath);
    QList<UnusableSetting> unusable;
    for (const auto& [key, value] : document.items()) {
        const KeyRule* rule = ruleFor(key.c_str());
        if (rule == nullptr || isUsable(*rule, value))
            continue;
        unusable.append({QString::fromUtf8(rule->key), storedText(value), expectedValue(*rule),
                         usedInstead(*rule)});
    }
    return unusable;
}

QString describe(const UnusableSetting& setting)
{
    return QStringLiteral("配置文件中 %1 的值 %2 无法使用（%3），改用 %4")
        .arg(setting.key, setting.stored, setting.expected, setting.usedInstead);
}

namespace {

// The value of a key the program knows, when it is one the program can use.
const Json* usableValue(const Json& document, const char* key)
{
    const auto found = document.find(key);
    if (found == document.end())
        return nullptr;
    const KeyRule* rule = ruleFor(key);
    if (rule != nullptr && !isUsable(*rule, *found))
        return nullptr;
    return &*found;
}

} // namespace

int readFormatMode(const QString& configPath)
{
    // Text, fractions, null and integers beyond int: as if nothing were stored.
    return readInt(configPath, kFormatModeKey);
}

bool defaultBool(const char* key)
{
    return knownRule(key).fallback != 0;
}

int defaultInt(const char* key)
{
    return knownRule(key).fallback;
}

bool readBool(const QString& configPath, const char* key)
{
    const bool fallback = defaultBool(key);
    const Json document = readSettings(configPath);
    const Json* value = usableValue(document, key);
    return value != nullptr && value->is_boolean() ? value->get<bool>() : fallback;
}

int readInt(const QString& configPath, const char* key)
{
    const int fallback = defaultInt(key);
    const Json document = readSettings(configPath);
    const Json* value = usableValue(document, key);
    if (value == nullptr)
        return fallback;
    return intValue(*value).value_or(fallback);
}

void storeBool(const QString& configPath, const char* key, bool value)
{
    updateSettings(configPath, key, Json(value));
}

void storeInt(const QString& configPath, const char* key, int value)
{
    updateSettings(configPath, key, Json(value));
}

std::optional<QRect> readRect(const QString& configPath, const char* key)
{
    const Json document = readSettings(configPath);
    const Json* value = usableValue(document, key);
    return value != nullptr ? rectValue(*value) : std::nullopt;
}

void storeRect(const QString& configPath, const char* key, const QRect& value)
{
    Json stored = Json::object();
    stored["x"] = value.x();
    stored["y"] = value.y();
    stored["width"] = value.width();
    stored["height"] = value.height();
    updateSettings(configPath, key, std::move(stored));
}

void storeLastFile(const QString& configPath, const QString& lastFile)
{
    updateSettings(configPath, kLastFileKey, Json(lastFile.toStdString()));
}

void storeFormatMode(const QString& configPath, int mode)
{
    updateSettings(configPath, kFormatModeKey, Json(mode));
}

} // namespace tovalune::settings
