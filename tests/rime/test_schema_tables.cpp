/*
 * Checks which schema counts as selected and which text phrase tables the compiled schemas load.
 * Every test fills a RimeFolder with user.yaml, a schema list or compiled schemas under build/,
 * and only then calls checkSelectedSchema or deployedPhraseTables on its install(), so the answers
 * come from the files on disk. The first function follows one schema, the selected one, and fails
 * when it cannot be read. The second walks the whole schema list and leaves out what was never
 * built.
 */
#include "base/failure.h"
#include "rime/schema_tables.h"
#include "support/rime_folder.h"

#include <gtest/gtest.h>

using tovalune::Failure;
using tovalune::testing::RimeFolder;
using namespace tovalune::rime;

namespace {

// One row of SchemaLoadsFile. The name becomes part of the test's name, so it must be unique and
// made of letters and digits.
struct LoadCase {
    const char* name;
    QByteArrayList translators;
    // YAML settings for the translators, added to the compiled schema. A block belongs to the
    // translator whose name after '@' equals its key.
    QByteArray extra;
    // A bare file name. The test turns it into a path in the user folder.
    const char* file;
    bool loads;
};

class SchemaLoadsFile : public ::testing::TestWithParam<LoadCase> {};

// Whether a translator loads the file, decided as Rime decides it from the compiled
// schema.
TEST_P(SchemaLoadsFile, AsRimeReadsTheCompiledSchema)
{
    const LoadCase& c = GetParam();
    RimeFolder rime;
    rime.selectSchema("wubi86");
    rime.compiledSchema("wubi86", "五笔86", c.translators, c.extra);
    // The test does not write the phrase file itself, so a true answer rests on the schema's
    // settings and not on the file being there.
    const SchemaCheck check =
        checkSelectedSchema(rime.install(), rime.userFile(QString::fromUtf8(c.file)));
    // Id and name are compared in the rows that expect false too: a schema that does not load the
    // file must still be identified.
    EXPECT_EQ(check.schemaId, QStringLiteral("wubi86"));
    EXPECT_EQ(check.schemaName, QStringLiteral("五笔86"));
    EXPECT_EQ(check.loadsFile, c.loads);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SchemaLoadsFile,
    ::testing::Values(
        LoadCase{"StockWubiLoadsNoTextTable",
                 {"punct_translator", "table_translator"},
                 {},
                 "custom_phrase.txt",
                 false},
        LoadCase{"CustomPhraseTranslator",
                 {"table_translator", "table_translator@custom_phrase"},
                 RimeFolder::customPhraseSettings(),
                 "custom_phrase.txt",
                 true},
        LoadCase{"SettingsWithoutTheTranslatorListed",
                 {"table_translator"},
                 RimeFolder::customPhraseSettings(),
                 "custom_phrase.txt",
                 false},
        LoadCase{"OtherFileName",
                 {"table_translator@custom_phrase"},
                 RimeFolder::customPhraseSettings(),
                 "my_phrases.txt",
                 false},
        LoadCase{"NotATextFile",
                 {"table_translator@custom_phrase"},
                 RimeFolder::customPhraseSettings(),
                 "custom_phrase.dat",
                 false},
        LoadCase{"LearningDatabaseIsNoTextTable",
                 {"table_translator@custom_phrase"},
                 "custom_phrase:\n  user_dict: custom_phrase\n",
                 "custom_phrase.txt",
                 false},
        LoadCase{"UserDictionaryTurnedOff",
                 {"table_translator@custom_phrase"},
                 "custom_phrase:\n  user_dict: custom_phrase\n  db_class: stabledb\n"
                 "  enable_user_dict: false\n",
                 "custom_phrase.txt",
                 false},
        LoadCase{"UserDictFromTheDictionaryLanguage",
                 {"script_translator@extra"},
                 "extra:\n  dictionary: custom_phrase.extended\n  db_class: tabledb\n",
                 "custom_phrase.txt",
                 true},
        // The main translator's user_dict defaults to "wubi86", a learning database.
        LoadCase{
            "MainTranslatorLearnsIntoADatabase", {"table_translator"}, {}, "wubi86.txt", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelectedSchema, IsTheFirstOfTheListUntilTheUserPicksOne)
{
    RimeFolder rime;
    // This user.yaml names no schema, which sends the check to the schema list. The file must
    // still exist, since a missing one is a failure of its own (MissingUserYaml).
    rime.write(QStringLiteral("user.yaml"), "var:\n  last_build_time: 1700000000\n");
    // The order matters. Only luna_pinyin gets a compiled schema here, so a check that took wubi86
    // would fail as not deployed.
    rime.schemaList({"luna_pinyin", "wubi86"});
    // A schema the front end ships compiled is read from its shared data.
    rime.writeShared(QStringLiteral("build/luna_pinyin.schema.yaml"),
                     RimeFolder::schemaText("luna_pinyin", "朙月拼音",
                                            {"script_translator", "table_translator@custom_phrase"},
                                            RimeFolder::customPhraseSettings()));
    const SchemaCheck check =
        checkSelectedSchema(rime.install(), rime.userFile(QStringLiteral("custom_phrase.txt")));
    EXPECT_EQ(check.schemaId, QStringLiteral("luna_pinyin"));
    EXPECT_EQ(check.schemaName, QStringLiteral("朙月拼音"));
    EXPECT_TRUE(check.loadsFile);
    EXPECT_EQ(check.maxCodeLength, std::nullopt);
}

// The longest code the schema's speller takes, for the code preview's warning.
TEST(SelectedSchema, TellsTheLongestCodeItsSpellerTakes)
{
    // A limit that is absent or not a number ("many") gives no value instead of a failure, so a
    // strange speller section does not stop the check.
    const struct {
        const char* speller;
        std::optional<int> expected;
    } cases[] = {
        {"speller:\n  max_code_length: 4\n", 4},
        {"speller:\n  auto_select: true\n", std::nullopt},
        {"speller:\n  max_code_length: many\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speller);
        RimeFolder rime;
        rime.write(QStringLiteral("user.yaml"), "var:\n  previously_selected_schema: wubi86\n");
        // The schema has only an id and the row's fragment, so the check must also cope with a
        // missing name and a missing engine section. Starting from a QByteArray is what lets +
        // join the texts; a literal and a const char* cannot be added.
        rime.write(QStringLiteral("build/wubi86.schema.yaml"),
                   QByteArray("schema:\n  schema_id: wubi86\n") + c.speller);
        const SchemaCheck check =
            checkSelectedSchema(rime.install(), rime.userFile(QStringLiteral("custom_phrase.txt")));
        EXPECT_EQ(check.maxCodeLength, c.expected);
    }
}

// The key is the prefix of reverse_lookup. It is reported even when no dictionary stands beside
// it, and it is empty when the prefix or the whole section is missing.
TEST(SelectedSchema, TellsItsReverseLookupKey)
{
    const struct {
        const char* schema;
        const char* expected;
    } cases[] = {
        {"reverse_lookup:\n  dictionary: pinyin_simp\n  prefix: \"z\"\n", "z"},
        {"reverse_lookup:\n  prefix: \"`\"\n", "`"},
        {"reverse_lookup:\n  dictionary: stroke\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.schema);
        RimeFolder rime;
        rime.write(QStringLiteral("user.yaml"), "var:\n  previously_selected_schema: wubi86\n");
        rime.write(QStringLiteral("build/wubi86.schema.yaml"),
                   QByteArray("schema:\n  schema_id: wubi86\n") + c.schema);
        const SchemaCheck check =
            checkSelectedSchema(rime.install(), rime.userFile(QStringLiteral("custom_phrase.txt")));
        // QString treats a null and an empty text as equal, so either one passes for the rows
        // without a prefix.
        EXPECT_EQ(check.reverseLookupKey, QString::fromUtf8(c.expected));
    }
}

struct BadCase {
    const char* name;
    // Puts the folder into the bad state before the check runs. An empty function leaves it
    // without a user.yaml.
    std::function<void(const RimeFolder&)> arrange;
    QString expectedStart; // the failure text starts with this, after the user folder
};

class BadRimeFiles : public ::testing::TestWithParam<BadCase> {};

// Only the start of the text is compared, because what follows, such as the system's read error or
// the parser's position, is not the subject here.
TEST_P(BadRimeFiles, FailWithATextThatNamesTheFile)
{
    const BadCase& c = GetParam();
    RimeFolder rime;
    c.arrange(rime);
    try {
        checkSelectedSchema(rime.install(), rime.userFile(QStringLiteral("custom_phrase.txt")));
        // Reached only when nothing was thrown. Without it a check that accepts the bad files
        // would pass unnoticed.
        ADD_FAILURE() << "expected a failure";
    } catch (const Failure& failure) {
        // The folder is not known when the rows are built, so {user} is filled in here. The text
        // is copied first because replace changes it in place and the row is const. Separators are
        // converted last, so that the '/' written in the row also becomes '\' on Windows.
        const QString expected = QDir::toNativeSeparators(
            QString(c.expectedStart).replace(QStringLiteral("{user}"), rime.install().userFolder));
        EXPECT_TRUE(failure.description().startsWith(expected))
            << failure.description().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRimeFiles,
    ::testing::Values(
        BadCase{"MissingUserYaml", [](const RimeFolder&) {},
                QStringLiteral("找不到 {user}/user.yaml")},
        BadCase{"UserYamlIsAFolder",
                [](const RimeFolder& r) { QDir().mkpath(r.userFile(QStringLiteral("user.yaml"))); },
                QStringLiteral("无法读取 {user}/user.yaml：")},
        BadCase{
            "UserYamlNotYaml",
            [](const RimeFolder& r) { r.write(QStringLiteral("user.yaml"), "var: [unclosed\n"); },
            QStringLiteral("{user}/user.yaml 不是有效的 YAML：")},
        BadCase{"SchemaNotYaml",
                [](const RimeFolder& r) {
                    // With no schema selected, the check would stop at user.yaml and never open
                    // the broken schema.
                    r.selectSchema("wubi86");
                    r.write(QStringLiteral("build/wubi86.schema.yaml"),
                            "engine: {translators: [\n");
                },
                QStringLiteral("{user}/build/wubi86.schema.yaml 不是有效的 YAML：")},
        BadCase{"SchemaNotDeployed", [](const RimeFolder& r) { r.selectSchema("wubi86"); },
                QStringLiteral("方案 wubi86 尚未部署（找不到 {user}/build/wubi86.schema.yaml）")},
        BadCase{"NoSchemaSelectedAndNoList",
                [](const RimeFolder& r) {
                    // Both files are valid YAML: user.yaml names no schema and the list is empty,
                    // so there is nothing left to fall back on.
                    r.write(QStringLiteral("user.yaml"), "var:\n  last_build_time: 1\n");
                    r.write(QStringLiteral("build/default.yaml"), "schema_list: []\n");
                },
                QStringLiteral("{user}/user.yaml 中没有选定的方案")}),
    [](const auto& info) { return std::string(info.param.name); });

// Results follow the schema list and, within a schema, its translators. Of the four listed, wubi86
// gives one table and luna_pinyin two. never_built has no compiled schema and stroke names
// not_there.txt, which does not exist, so both give none and neither is an error.
TEST(DeployedPhraseTables, ListTheExistingFilesOfTheSchemaList)
{
    RimeFolder rime;
    rime.schemaList({"wubi86", "luna_pinyin", "never_built", "stroke"});
    rime.compiledSchema("wubi86", "五笔86", {"table_translator", "table_translator@custom_phrase"},
                        RimeFolder::customPhraseSettings());
    rime.compiledSchema(
        "luna_pinyin", "朙月拼音",
        {"script_translator", "table_translator@custom_phrase", "table_translator@extra"},
        RimeFolder::customPhraseSettings() +
            RimeFolder::customPhraseSettings("extra", "extra_phrase"));
    rime.compiledSchema("stroke", "五笔画", {"table_translator@gone"},
                        RimeFolder::customPhraseSettings("gone", "not_there"));
    // A compiled schema not in the list is not offered by Rime.
    rime.compiledSchema("orphan", "孤儿", {"table_translator@custom_phrase"},
                        RimeFolder::customPhraseSettings("custom_phrase", "orphan_phrase"));
    // The files are empty on purpose: a table is listed because it exists, whatever it holds.
    rime.write(QStringLiteral("custom_phrase.txt"), "");
    rime.write(QStringLiteral("extra_phrase.txt"), "");
    rime.write(QStringLiteral("orphan_phrase.txt"), "");

    QStringList seen;
    for (const PhraseTable& table : deployedPhraseTables(rime.install())) {
        // One call with three texts fills all the places at once, so a '%' inside a name would not
        // be taken for another place.
        seen.append(
            QStringLiteral("%1|%2|%3").arg(table.schemaId, table.schemaName, table.fileName));
        EXPECT_EQ(table.path, rime.userFile(table.fileName));
    }
    // Comparing the whole list checks order and count together. custom_phrase.txt appears twice
    // because a table is listed once for each schema that loads it.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("wubi86|五笔86|custom_phrase.txt"),
                                 QStringLiteral("luna_pinyin|朙月拼音|custom_phrase.txt"),
                                 QStringLiteral("luna_pinyin|朙月拼音|extra_phrase.txt")}));
}

// A listed schema that was never built is passed over, but one that is there and cannot be read
// throws, so the caller does not get a list that is silently too short.
TEST(DeployedPhraseTables, ABrokenSchemaIsReported)
{
    RimeFolder rime;
    rime.schemaList({"wubi86"});
    rime.write(QStringLiteral("build/wubi86.schema.yaml"), "schema: : :\n");
    EXPECT_THROW(deployedPhraseTables(rime.install()), Failure);
}

} // namespace
