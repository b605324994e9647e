/*
 * Checks reading and changing single keys of a JSON settings file. A file that cannot be read as
 * one JSON object makes readers and writers throw Failure, while a missing or unusable value in a
 * good file gives a fallback. A store call reads the existing file, changes one key and writes
 * everything back, so the tests compare the written bytes exactly, with their order, indentation
 * and line ends. The later tests also check the list of unusable values against what the readers
 * return for the same file.
 */
#include "base/failure.h"
#include "base/settings_file.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

using tovalune::Failure;
using tovalune::testing::TempDir;
namespace settings = tovalune::settings;

namespace {

// The depth counts arrays, and the outer object adds one level: nested(2) gives {"deep": [[]]}.
// The tests accept 100 and refuse 600, so the reader's limit lies between the two.
QByteArray nested(int depth)
{
    return "{\"deep\": " + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}

// Runs both readers on the same file; a reading failure must reach both.
void expectReadFails(const QString& path)
{
    // A try block instead of EXPECT_THROW, because the description of the caught failure is
    // checked too. Another exception type is not caught here and fails the test.
    try {
        settings::readLastFile(path);
        // ADD_FAILURE records the error without leaving the function, so the second reader is
        // still tried.
        ADD_FAILURE() << "readLastFile did not fail";
    } catch (const Failure& failure) {
        EXPECT_FALSE(failure.description().isEmpty());
    }
    EXPECT_THROW(settings::readFormatMode(path), Failure);
}

} // namespace

TEST(SettingsRead, MissingFileFails)
{
    // Nothing is written, so the path does not exist. Reading then fails instead of giving
    // defaults, although storing to a missing file creates it.
    TempDir dir;
    expectReadFails(dir.path(QStringLiteral("config.json")));
}

TEST(SettingsRead, DirectoryFails)
{
    TempDir dir;
    // A directory takes the name of the settings file, so the path exists but has no content to
    // read.
    ASSERT_TRUE(QDir(dir.path(QString())).mkdir(QStringLiteral("config.json")));
    expectReadFails(dir.path(QStringLiteral("config.json")));
}

TEST(SettingsRead, UnreadableContentFails)
{
    struct Case {
        const char* name;
        QByteArray content;
    };
    // The array, string, number and null are valid JSON but not objects, so they fail as well. The
    // invalid byte cases cover bytes that UTF-8 does not use (FF FE), a three-byte character cut
    // after two bytes (E4 B8), and a surrogate, U+D800, written as three bytes (ED A0 80). One bad
    // value makes the whole file unreadable, even for the reader of the other key.
    const Case cases[] = {
        {"empty", ""},
        {"whitespace only", " \r\n"},
        {"not JSON", "last_file = D:\\x"},
        {"array", "[{\"last_file\": \"D:\\\\x.txt\"}]"},
        {"string", "\"D:\\\\x.txt\""},
        {"number", "2"},
        {"null", "null"},
        {"byte-order mark", "\xEF\xBB\xBF{\"format_mode\": 2}"},
        {"invalid UTF-8 in a value", "{\"last_file\": \"D:\\\\\xFF\xFE.txt\"}"},
        {"truncated UTF-8", "{\"last_file\": \"\xE4\xB8\"}"},
        {"encoded surrogate", "{\"last_file\": \"\xED\xA0\x80\"}"},
        {"trailing garbage", "{\"format_mode\": 2} x"},
        {"two objects", "{}{}"},
        {"comment", "{/* mode */ \"format_mode\": 2}"},
        {"trailing comma", "{\"format_mode\": 2,}"},
        {"unterminated", "{\"format_mode\": 2"},
        {"nested too deeply", nested(100000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that no case can read the file of the one before.
        TempDir dir;
        expectReadFails(dir.write(QStringLiteral("config.json"), c.content));
    }
}

TEST(SettingsRead, ValuesOfTheTwoKeys)
{
    struct Case {
        QByteArray content;
        std::optional<QString> lastFile;
        int formatMode;
    };
    // The fallbacks are no last file and mode 1. An empty last_file counts as absent. The mode
    // must be written as an integer, so 2.0 is refused like 2.5, and it must fit an int:
    // 2147483647 is taken, 2147483648 is not. A plain cast would turn 18446744073709551615 into
    // -1, so the range has to be checked before converting. Inside the int range nothing is
    // refused, not even 0 or -1. Of two equal keys the later one counts.
    const Case cases[] = {
        {"{}", std::nullopt, 1},
        {"{\"last_file\": 5}", std::nullopt, 1},
        {"{\"last_file\": \"\"}", std::nullopt, 1},
        {"{\"last_file\": null}", std::nullopt, 1},
        {"{\"last_file\": [\"D:\\\\x.txt\"]}", std::nullopt, 1},
        {"{\"last_file\": \"D:\\\\Rime\\\\custom_phrase.txt\"}",
         QStringLiteral("D:\\Rime\\custom_phrase.txt"), 1},
        {"{\"last_file\": \"C:\\\\用户\\\\张三\\\\短语.txt\", \"format_mode\": 3}",
         QStringLiteral("C:\\用户\\张三\\短语.txt"), 3},
        {"{\"last_file\": \"\\u7528\\u6237 \\\"a\\\"\"}", QStringLiteral("用户 \"a\""), 1},
        {"{\"format_mode\": 2}", std::nullopt, 2},
        {"{\"format_mode\": 5}", std::nullopt, 5},
        {"{\"format_mode\": 0}", std::nullopt, 0},
        {"{\"format_mode\": -1}", std::nullopt, -1},
        {"{\"format_mode\": 2147483647}", std::nullopt, 2147483647},
        {"{\"format_mode\": -2147483648}", std::nullopt, -2147483647 - 1},
        {"{\"format_mode\": \"2\"}", std::nullopt, 1},
        {"{\"format_mode\": 2.5}", std::nullopt, 1},
        {"{\"format_mode\": 2.0}", std::nullopt, 1},
        {"{\"format_mode\": null}", std::nullopt, 1},
        {"{\"format_mode\": true}", std::nullopt, 1},
        {"{\"format_mode\": [2]}", std::nullopt, 1},
        {"{\"format_mode\": 1e30}", std::nullopt, 1},
        {"{\"format_mode\": 99999999999}", std::nullopt, 1},
        {"{\"format_mode\": 2147483648}", std::nullopt, 1},
        {"{\"format_mode\": -2147483649}", std::nullopt, 1},
        {"{\"format_mode\": 18446744073709551615}", std::nullopt, 1},
        {"{\"format_mode\": 2, \"format_mode\": 3}", std::nullopt, 3},
        // Nesting an ordinary file could have stays readable.
        {nested(100), std::nullopt, 1},
    };
    for (const Case& c : cases) {
        // Cut to 60 bytes because the nested case is over 200 bytes long.
        SCOPED_TRACE(c.content.left(60).toStdString());
        TempDir dir;
        const QString path = dir.write(QStringLiteral("config.json"), c.content);
        EXPECT_EQ(settings::readLastFile(path), c.lastFile);
        EXPECT_EQ(settings::readFormatMode(path), c.formatMode);
    }
}

// GoogleTest builds a new fixture for each test, so each starts with its own folder and no
// config.json until it writes or stores one.
class SettingsUpdate : public ::testing::Test {
protected:
    QString configPath() const { return m_dir.path(QStringLiteral("config.json")); }
    // Replaces the content if the file is there, which lets a test loop over several contents in
    // the same folder.
    QString write(const QByteArray& bytes) const
    {
        return m_dir.write(QStringLiteral("config.json"), bytes);
    }
    // Raw bytes, so that line ends and escapes are compared as they are on disk.
    QByteArray written() const { return TempDir::read(configPath()); }

    TempDir m_dir;
};

TEST_F(SettingsUpdate, WrittenFormWithBothKeys)
{
    // No file exists yet, so this call creates it. The form is two spaces of indentation, CRLF
    // between lines and no line end after the closing brace.
    settings::storeLastFile(configPath(), QStringLiteral("D:\\Rime\\custom_phrase.txt"));
    EXPECT_EQ(written(),
              QByteArray("{\r\n  \"last_file\": \"D:\\\\Rime\\\\custom_phrase.txt\"\r\n}"));

    // Has to read back what the first call wrote; starting from an empty object would lose
    // last_file.
    settings::storeFormatMode(configPath(), 2);
    EXPECT_EQ(written(), QByteArray("{\r\n"
                                    "  \"last_file\": \"D:\\\\Rime\\\\custom_phrase.txt\",\r\n"
                                    "  \"format_mode\": 2\r\n"
                                    "}"));

    // The key written first keeps its place when it changes again.
    settings::storeLastFile(configPath(), QStringLiteral("C:\\Users\\张三\\Rime\\短语.txt"));
    EXPECT_EQ(written(),
              QByteArray("{\r\n"
                         "  \"last_file\": \"C:\\\\Users\\\\张三\\\\Rime\\\\短语.txt\",\r\n"
                         "  \"format_mode\": 2\r\n"
                         "}"));
}

TEST_F(SettingsUpdate, StringsEscapeOnlyWhatJsonRequires)
{
    struct Case {
        QString value;
        QByteArray literal;
    };
    const Case cases[] = {
        {QStringLiteral("/home/张三/.local/share/fcitx5/rime/custom_phrase.txt"),
         "\"/home/张三/.local/share/fcitx5/rime/custom_phrase.txt\""},
        {QStringLiteral("a\"b\\c"), "\"a\\\"b\\\\c\""},
        {QStringLiteral("tab\there\nline"), "\"tab\\there\\nline\""},
        {QString(QChar(char16_t(0x01))) + QChar(char16_t(0x1F)) + QChar(char16_t(0x7F)),
         "\"\\u0001\\u001f\x7F\""},
        {QStringLiteral("\u3000缩进\u2029第二行 😀"), "\"\u3000缩进\u2029第二行 😀\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal.toStdString());
        TempDir dir;
        const QString path = dir.path(QStringLiteral("config.json"));
        settings::storeLastFile(path, c.value);
        EXPECT_EQ(TempDir::read(path), "{\r\n  \"last_file\": " + c.literal + "\r\n}");
        // The exact bytes alone would not show that the reader undoes the escapes, so the value is
        // read back too.
        EXPECT_EQ(settings::readLastFile(path), c.value);
    }
}

TEST_F(SettingsUpdate, FormatModeRoundTrip)
{
    // The lowest int is written as a difference because 2147483648 does not fit an int; as a plain
    // literal it would have a wider type, and the braced list could not deduce a single element
    // type.
    for (const int mode : {1, 3, 5, -1, 2147483647, -2147483647 - 1}) {
        SCOPED_TRACE(mode);
        // Each pass replaces the value of the pass before in the same file. Modes such as 5 and -1
        // are stored unchanged, without a check against 1 to 3.
        settings::storeFormatMode(configPath(), mode);
        EXPECT_EQ(written(), "{\r\n  \"format_mode\": " + QByteArray::number(mode) + "\r\n}");
        EXPECT_EQ(settings::readFormatMode(configPath()), mode);
    }
}

TEST_F(SettingsUpdate, KeepsOrderAndUnknownKeys)
{
    // The keys are out of alphabetical order, zeta first and alpha last, so a writer that sorts
    // them would be noticed. The key to change sits in the middle, which also shows up a writer
    // that removes it and adds it at the end.
    write("{\"zeta\":{\"list\":[1,2.5,null,\"x\",{\"k\":true}],\"empty\":{},\"none\":[]},"
          "\"format_mode\":3,\"pi\":3.14,\"nothing\":null,\"big\":1e30,"
          "\"last_file\":\"old.txt\",\"alpha\":\"末尾\"}");

    settings::storeFormatMode(configPath(), 1);

    // The whole file is laid out anew, not just the changed line: the compact input becomes
    // indented, while empty objects and arrays stay on one line. Numbers keep their value but not
    // always their spelling, as 1e30 becomes 1e+30.
    EXPECT_EQ(written(), QByteArray("{\r\n"
                                    "  \"zeta\": {\r\n"
                                    "    \"list\": [\r\n"
                                    "      1,\r\n"
                                    "      2.5,\r\n"
                                    "      null,\r\n"
                                    "      \"x\",\r\n"
                                    "      {\r\n"
                                    "        \"k\": true\r\n"
                                    "      }\r\n"
                                    "    ],\r\n"
                                    "    \"empty\": {},\r\n"
                                    "    \"none\": []\r\n"
                                    "  },\r\n"
                                    "  \"format_mode\": 1,\r\n"
                                    "  \"pi\": 3.14,\r\n"
                                    "  \"nothing\": null,\r\n"
                                    "  \"big\": 1e+30,\r\n"
                                    "  \"last_file\": \"old.txt\",\r\n"
                                    "  \"alpha\": \"末尾\"\r\n"
                                    "}"));
}

TEST_F(SettingsUpdate, NewKeyGoesLast)
{
    write("{\"format_mode\": 2, \"window\": {\"width\": 900}}");

    settings::storeLastFile(configPath(), QStringLiteral("D:\\a.txt"));

    // In sorted order last_file would stand before window, so this tells adding at the end from
    // sorting.
    EXPECT_EQ(written(), QByteArray("{\r\n"
                                    "  \"format_mode\": 2,\r\n"
                                    "  \"window\": {\r\n"
                                    "    \"width\": 900\r\n"
                                    "  },\r\n"
                                    "  \"last_file\": \"D:\\\\a.txt\"\r\n"
                                    "}"));
}

TEST_F(SettingsUpdate, UnreadableFileIsNeverOverwritten)
{
    // The last content is well-formed JSON that is merely nested too deeply. It must be refused as
    // well, because a writer that cannot read all of it could not write all of it back.
    const QByteArray contents[] = {
        "",
        "not json",
        "[1, 2]",
        "\xEF\xBB\xBF{\"format_mode\": 2}",
        "{\"last_file\": \"\xFF\"}",
        "{\"last_file\": \"a.txt\",",
        nested(600),
    };
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.left(40).toStdString());
        write(content);
        EXPECT_THROW(settings::storeLastFile(configPath(), QStringLiteral("b.txt")), Failure);
        EXPECT_THROW(settings::storeFormatMode(configPath(), 2), Failure);
        // Checked after both failed calls, so neither may have emptied or changed the file.
        EXPECT_EQ(written(), content);
        // No temporary file left behind beside it either.
        EXPECT_EQ(QDir(m_dir.path(QString())).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("config.json")});
    }
}

TEST_F(SettingsUpdate, MissingFolderFails)
{
    // A missing file is created but a missing folder is not: the call fails, and the last check
    // makes sure it left no folder behind.
    const QString path = m_dir.path(QStringLiteral("missing/config.json"));
    EXPECT_THROW(settings::storeLastFile(path, QStringLiteral("a.txt")), Failure);
    EXPECT_THROW(settings::storeFormatMode(path, 2), Failure);
    EXPECT_FALSE(QFileInfo::exists(m_dir.path(QStringLiteral("missing"))));
}

TEST_F(SettingsUpdate, PathThatIsADirectoryFails)
{
    // The inner folder makes the directory non-empty, so the last check can tell whether a failed
    // store removed or replaced anything.
    ASSERT_TRUE(QDir(m_dir.path(QString())).mkpath(QStringLiteral("config.json/inner")));
    EXPECT_THROW(settings::storeLastFile(configPath(), QStringLiteral("a.txt")), Failure);
    EXPECT_THROW(settings::storeFormatMode(configPath(), 2), Failure);
    EXPECT_TRUE(QFileInfo(configPath()).isDir());
    EXPECT_TRUE(QFileInfo::exists(m_dir.path(QStringLiteral("config.json/inner"))));
}

// A value the program cannot use is named with what it should be and what is used
// instead, and every reader uses that instead; absent keys, keys the program does not
// read, and a format mode outside 1 to 3 (used as stored) are fine.
TEST(SettingsRead, UnusableValuesAreReportedWithTheValueUsedInstead)
{
    struct Case {
        const char* name;
        QByteArray config;
        QStringList reports; // describe() of each, in the file's order
        int backupCount;     // readInt(backup_count, 50)
        bool deployAfterSave;
        bool keepAllEntries;
        int formatMode;
    };
    const QString tail = QStringLiteral("，改用 ");
    // Builds the full expected sentence. For backup_count with -5 it gives: 配置文件中 backup_count 的值
    // -5 无法使用（应为 0 到 1000 的整数），改用 50. The five texts go into one arg call, which fills all places
    // in a single pass, so a percent sign in a value could not be taken for a place.
    const auto report = [&](const char* key, const char* stored, const char* expected,
                            const char* used) {
        return QStringLiteral("配置文件中 %1 的值 %2 无法使用（%3）%4%5")
            .arg(QString::fromUtf8(key), QString::fromUtf8(stored), QString::fromUtf8(expected),
                 tail, QString::fromUtf8(used));
    };
    // Both ends belong to the range: 0 and 1000 are taken, -1 and 1001 are reported.
    const char* const kCount = "应为 0 到 1000 的整数";
    const char* const kBool = "应为 true 或 false";
    // A stored value is shown as compact JSON written anew, not as it was typed: 1e12 appears as
    // 1000000000000.0 and an object loses its spaces. It is cut after 40 characters, the opening
    // quote included, and ends in an ellipsis. The limit counts characters, not bytes: the list
    // case is 24 characters but 64 bytes long and stays whole.
    const Case cases[] = {
        {"nothing stored", "{}", {}, 50, false, false, 1},
        {"every value usable",
         R"({"backup_count": 0, "deploy_after_save": true, "keep_all_entries": true,
             "format_mode": 3, "last_file": "", "recent": "anything"})",
         {},
         0,
         true,
         true,
         3},
        {"largest count and a mode outside 1 to 3",
         R"({"backup_count": 1000, "format_mode": 5})",
         {},
         1000,
         false,
         false,
         5},
        {"negative count",
         R"({"backup_count": -5})",
         {report("backup_count", "-5", kCount, "50")},
         50,
         false,
         false,
         1},
        {"count as text",
         R"({"backup_count": "many"})",
         {report("backup_count", "\"many\"", kCount, "50")},
         50,
         false,
         false,
         1},
        {"count too large",
         R"({"backup_count": 1e12})",
         {report("backup_count", "1000000000000.0", kCount, "50")},
         50,
         false,
         false,
         1},
        {"count just too large",
         R"({"backup_count": 1001})",
         {report("backup_count", "1001", kCount, "50")},
         50,
         false,
         false,
         1},
        {"count a fraction",
         R"({"backup_count": 3.5})",
         {report("backup_count", "3.5", kCount, "50")},
         50,
         false,
         false,
         1},
        {"switches of the wrong type",
         R"({"deploy_after_save": "yes", "keep_all_entries": 2})",
         {report("deploy_after_save", "\"yes\"", kBool, "false"),
          report("keep_all_entries", "2", kBool, "false")},
         50,
         false,
         false,
         1},
        {"switch as null",
         R"({"keep_all_entries": null})",
         {report("keep_all_entries", "null", kBool, "false")},
         50,
         false,
         false,
         1},
        {"mode as text",
         R"({"format_mode": "2"})",
         {report("format_mode", "\"2\"", "应为整数", "1")},
         50,
         false,
         false,
         1},
        {"mode beyond int",
         R"({"format_mode": 4294967296})",
         {report("format_mode", "4294967296", "应为整数", "1")},
         50,
         false,
         false,
         1},
        {"last file a number, in the file's order",
         R"({"last_file": 3, "backup_count": -1})",
         {report("last_file", "3", "应为文本", "默认短语文件"),
          report("backup_count", "-1", kCount, "50")},
         50,
         false,
         false,
         1},
        {"switch as a list",
         R"({"deploy_after_save": ["一二三四五六七八九十一二三四五六七八九十"]})",
         {report("deploy_after_save", "[\"一二三四五六七八九十一二三四五六七八九十\"]", kBool,
                 "false")},
         50,
         false,
         false,
         1},
        {"a panel place without a size, and one short of a field",
         R"({"check_panel_geometry": {"x": 1, "y": 2, "width": 0, "height": 5}})",
         {report("check_panel_geometry", "{\"x\":1,\"y\":2,\"width\":0,\"height\":5}",
                 "应为含整数 x、y、width、height 的对象，宽和高至少为 1", "默认位置")},
         50,
         false,
         false,
         1},
        {"a long value is cut",
         R"({"deploy_after_save": "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一"})",
         {report(
             "deploy_after_save",
             "\"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九…",
             kBool, "false")},
         50,
         false,
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.write(QStringLiteral("config.json"), c.config);
        // Collected as texts in the order returned, so the comparison also checks the order and
        // that there is no extra report.
        QStringList reports;
        for (const settings::UnusableSetting& each : settings::unusableSettings(path))
            reports.append(settings::describe(each));
        EXPECT_EQ(reports, c.reports);
        // The readers must return the very value the report names: for 1001 the report says 50 is
        // used, and readInt has to give 50. A change of a default has to reach both.
        EXPECT_EQ(settings::readInt(path, settings::kBackupCountKey), c.backupCount);
        EXPECT_EQ(settings::readBool(path, settings::kDeployAfterSaveKey), c.deployAfterSave);
        EXPECT_EQ(settings::readBool(path, settings::kKeepAllEntriesKey), c.keepAllEntries);
        EXPECT_EQ(settings::readFormatMode(path), c.formatMode);
    }
}

TEST_F(SettingsUpdate, APlaceOnTheScreenRoundTrips)
{
    const char* key = settings::kCheckPanelGeometryKey;
    // An empty object makes the key absent in a file that can still be read.
    write("{}");
    EXPECT_EQ(settings::readRect(configPath(), key), std::nullopt) << "absent until stored";
    // Stored before the rectangles so that the later check can show that storeRect leaves other
    // keys alone.
    settings::storeFormatMode(configPath(), 2);
    // The position may be negative, but width and height must be at least 1, so the second place
    // has the smallest size allowed. It also replaces the first one under the same key.
    for (const QRect& place : {QRect(-1910, 35, 1280, 560), QRect(0, 0, 1, 1)}) {
        settings::storeRect(configPath(), key, place);
        EXPECT_EQ(settings::readRect(configPath(), key), place);
    }
    // Has to come before the next loop, which overwrites the whole file and with it the format
    // mode.
    EXPECT_EQ(settings::readFormatMode(configPath()), 2) << "the other keys stay";
    // One missing or unusable field makes the whole place unusable; the good fields are not
    // returned with a filled-in rest. The list has four fitting numbers but no field names, so it
    // is refused too.
    const struct {
        const char* name;
        QByteArray stored;
    } unusable[] = {
        {"no height", R"({"check_panel_geometry": {"x": 1, "y": 2, "width": 3}})"},
        {"a negative width",
         R"({"check_panel_geometry": {"x": 1, "y": 2, "width": -3, "height": 4}})"},
        {"a fraction", R"({"check_panel_geometry": {"x": 1.5, "y": 2, "width": 3, "height": 4}})"},
        {"a list", R"({"check_panel_geometry": [1, 2, 3, 4]})"},
    };
    for (const auto& c : unusable) {
        SCOPED_TRACE(c.name);
        write(c.stored);
        EXPECT_EQ(settings::readRect(configPath(), key), std::nullopt);
    }
}

TEST(SettingsRead, UnusableSettingsOfAnUnreadableFileFail)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("config.json"), "{backup_count");
    // An empty list would mean that all stored values are usable, so a file that cannot be parsed
    // has to throw instead.
    EXPECT_THROW(settings::unusableSettings(path), Failure);
}
