/*
 * Checks how a phrase translator and its settings are merged into a schema's custom YAML file, and
 * how that merge is carried out on disk. The merge tests work on bytes in memory and mostly parse
 * the result again, so they pin its content and not its layout. The EnablePhraseFile tests use a
 * temporary Rime folder and a backup callback that notes each path it is given, which shows
 * whether a copy was asked for before the write. Refusals arrive as Failure and must leave the old
 * file as it was. The last two tests look only at which namespace and translator entry are chosen
 * for a phrase file.
 */
#include "base/backup_store.h"
#include "base/failure.h"
#include "rime/phrase_patch.h"
#include "support/rime_folder.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

using tovalune::Failure;
using tovalune::testing::RimeFolder;
using tovalune::testing::TempDir;
using namespace tovalune::rime;

namespace {

// The patch the merge tests share; true asks for the translator to be listed as well.
// expectLoadsCustomPhrase() spells out the same names, so the two must change together.
const PhrasePatch kCustomPhrase{QStringLiteral("custom_phrase"), QStringLiteral("custom_phrase"),
                                true};

std::vector<std::string> texts(const YAML::Node& list)
{
    std::vector<std::string> out;
    for (const YAML::Node& item : list)
        out.push_back(item.as<std::string>());
    return out;
}

// A failed ASSERT leaves only this helper, so the caller's later checks still run.
void expectLoadsCustomPhrase(const YAML::Node& patch)
{
    const YAML::Node settings = patch["custom_phrase"];
    // A missing key gives an invalid node, on which IsMap() would throw; testing the node first
    // turns that into a plain failure.
    ASSERT_TRUE(settings && settings.IsMap());
    EXPECT_EQ(settings["dictionary"].as<std::string>(), "");
    // The merge must set this even where the file had another value: the row
    // OwnSettingsOfTheNamespaceKept starts with user_dict: old.
    EXPECT_EQ(settings["user_dict"].as<std::string>(), "custom_phrase");
    EXPECT_EQ(settings["db_class"].as<std::string>(), "stabledb");
    EXPECT_FALSE(settings["enable_sentence"].as<bool>());
    EXPECT_FALSE(settings["enable_completion"].as<bool>());
}

TEST(MergePhrasePatch, ANewFileHoldsThePatchAlone)
{
    const MergedCustomFile merged = mergePhrasePatch({}, kCustomPhrase, QStringLiteral("x"));
    // Compared byte for byte, so this also fixes key order, indentation and quoting, which the
    // parsed comparisons below cannot see.
    EXPECT_EQ(merged.text, QByteArray("patch:\n"
                                      "  engine/translators/+:\n"
                                      "    - table_translator@custom_phrase\n"
                                      "  custom_phrase:\n"
                                      "    dictionary: \"\"\n"
                                      "    user_dict: custom_phrase\n"
                                      "    db_class: stabledb\n"
                                      "    enable_sentence: false\n"
                                      "    enable_completion: false\n"));
    EXPECT_FALSE(merged.commentsLost);
}

struct MergeCase {
    // Becomes part of the test's name through the generator at the end of the suite, so it must be
    // unique and hold only letters, digits or underscores.
    const char* name;
    QByteArray existing;
    // The translator list the merged patch holds, under `listKey`.
    std::string listKey;
    // The complete list in order, so a second copy of the translator or a moved entry fails the
    // test.
    std::vector<std::string> list;
    bool commentsLost;
};

class MergeIntoExisting : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeIntoExisting, KeepsWhatIsThereAndAddsTheTranslatorOnce)
{
    const MergeCase& c = GetParam();
    const MergedCustomFile merged =
        mergePhrasePatch(c.existing, kCustomPhrase, QStringLiteral("x"));
    EXPECT_EQ(merged.commentsLost, c.commentsLost);
    const YAML::Node root = YAML::Load(merged.text.toStdString());
    const YAML::Node patch = root["patch"];
    ASSERT_TRUE(patch && patch.IsMap());
    expectLoadsCustomPhrase(patch);
    // Keys such as engine/translators/+ are single keys with slashes in them, not paths through
    // nested maps. Only the row that replaces the whole engine holds its list one level deeper.
    YAML::Node list = c.listKey == "engine" ? patch["engine"]["translators"] : patch[c.listKey];
    ASSERT_TRUE(list && list.IsSequence()) << merged.text.toStdString();
    EXPECT_EQ(texts(list), c.list);
    // Everything else of the old file is still there.
    const YAML::Node old = YAML::Load(c.existing.toStdString());
    // Only the presence of the old keys is checked here, not their values, since the merge may
    // rightly change a list or a user_dict. In the EmptyPatch row the old patch is null, so the
    // inner loop is passed over.
    if (old.IsMap()) {
        for (const auto& entry : old) {
            EXPECT_TRUE(root[entry.first.as<std::string>()]) << entry.first.as<std::string>();
        }
        if (old["patch"].IsMap()) {
            for (const auto& entry : old["patch"])
                EXPECT_TRUE(patch[entry.first.as<std::string>()]) << entry.first.as<std::string>();
        }
    }
}

// The translator goes to the list the patch already has: engine/translators, engine/translators/+
// or the one inside engine. Only without such a list is engine/translators/+ created, which adds
// to the schema's own list. So [lua_translator@date] grows to two entries, while a list that
// already names table_translator@custom_phrase stays at one.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeIntoExisting,
    ::testing::Values(
        MergeCase{"OtherPatchKeys",
                  "patch:\n  switches/@0/reset: 1\n  \"menu/page_size\": 9\n",
                  "engine/translators/+",
                  {"table_translator@custom_phrase"},
                  false},
        MergeCase{"ReplacedTranslatorList",
                  "patch:\n  engine/translators:\n    - punct_translator\n    - table_translator\n",
                  "engine/translators",
                  {"punct_translator", "table_translator", "table_translator@custom_phrase"},
                  false},
        MergeCase{"ExtendedTranslatorList",
                  "patch:\n  engine/translators/+: [lua_translator@date]\n",
                  "engine/translators/+",
                  {"lua_translator@date", "table_translator@custom_phrase"},
                  false},
        MergeCase{
            "WholeEngineReplaced",
            "patch:\n  engine:\n    processors: [speller]\n    translators: [table_translator]\n",
            "engine",
            {"table_translator", "table_translator@custom_phrase"},
            false},
        MergeCase{"AlreadyListed",
                  "patch:\n  engine/translators/+:\n    - table_translator@custom_phrase\n",
                  "engine/translators/+",
                  {"table_translator@custom_phrase"},
                  false},
        MergeCase{"OwnSettingsOfTheNamespaceKept",
                  "top: 1\npatch:\n  custom_phrase:\n    initial_quality: 1\n    user_dict: old\n",
                  "engine/translators/+",
                  {"table_translator@custom_phrase"},
                  false},
        MergeCase{"EmptyPatch",
                  "patch:\n",
                  "engine/translators/+",
                  {"table_translator@custom_phrase"},
                  false},
        MergeCase{"CommentLines",
                  "# 我的五笔设置\npatch:\n  menu/page_size: 9\n",
                  "engine/translators/+",
                  {"table_translator@custom_phrase"},
                  true},
        MergeCase{"CommentAfterAValue",
                  "patch:\n  menu/page_size: 9  # 九个\n",
                  "engine/translators/+",
                  {"table_translator@custom_phrase"},
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MergePhrasePatch, OnlySettingsWhenTheSchemaListsTheTranslator)
{
    PhrasePatch patch = kCustomPhrase;
    // Stands for a schema that lists the translator itself: the settings are still written, but no
    // list key may appear.
    patch.addTranslator = false;
    const YAML::Node root =
        YAML::Load(mergePhrasePatch({}, patch, QStringLiteral("x")).text.toStdString());
    EXPECT_FALSE(root["patch"]["engine/translators/+"]);
    expectLoadsCustomPhrase(root["patch"]);
}

struct StructureCase {
    const char* name;
    QByteArray existing;
    // What the message says after the colon, compared only as a beginning. The NotYaml row leaves
    // it null, so there just the part up to the colon is checked.
    QString detail;
};

class MergeRefuses : public ::testing::TestWithParam<StructureCase> {};

TEST_P(MergeRefuses, AFileOfAnotherShape)
{
    const StructureCase& c = GetParam();
    // Only Failure is caught, so an exception of yaml-cpp that got through unconverted, as the
    // NotYaml row could cause, fails the test.
    try {
        mergePhrasePatch(c.existing, kCustomPhrase, QStringLiteral("/r/wubi86.custom.yaml"));
        ADD_FAILURE() << "expected a failure";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.description().startsWith(
            QDir::toNativeSeparators(QStringLiteral("/r/wubi86.custom.yaml")) +
            QStringLiteral(" 的结构无法合并：") + c.detail))
            << failure.description().toStdString();
    }
}

// The rows go down level by level: the document, patch, the list or map under it, and the
// namespace. Each message names the key at fault by its path from the top; the last row does not
// parse at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeRefuses,
    ::testing::Values(
        StructureCase{"TopLevelList", "- a\n- b\n", QStringLiteral("顶层不是映射")},
        StructureCase{"PatchIsText", "patch: hello\n", QStringLiteral("patch 不是映射")},
        StructureCase{"TranslatorListIsAMap", "patch:\n  engine/translators: {a: 1}\n",
                      QStringLiteral("patch/engine/translators 不是列表")},
        StructureCase{"EngineIsAList", "patch:\n  engine: [1]\n",
                      QStringLiteral("patch/engine 不是映射")},
        StructureCase{"NamespaceIsAList", "patch:\n  custom_phrase: [1]\n",
                      QStringLiteral("patch/custom_phrase 不是映射")},
        StructureCase{"NotYaml", "patch: [\n", QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// Enabling writes the custom file through a backup of the old one; a refusal writes
// nothing at all.
class EnablePhraseFile : public ::testing::Test {
protected:
    // The schema id with .custom.yaml after it, so this must match the wubi86 passed to
    // enablePhraseFile().
    QString customFile() const { return rime.userFile(QStringLiteral("wubi86.custom.yaml")); }
    QString phraseFile() const { return rime.userFile(QStringLiteral("custom_phrase.txt")); }
    EnableResult enable()
    {
        // The callback notes the path first and then makes a real copy, whose path it returns, or
        // an empty string if the store made none. The copies go to a folder apart from the Rime
        // one.
        return enablePhraseFile(
            rime.install(), QStringLiteral("wubi86"), phraseFile(), [this](const QString& path) {
                backedUp.append(path);
                return tovalune::BackupStore(backups.path(QString()),
                                             tovalune::BackupStore::kDefaultKeepCount)
                    .backupBeforeWrite(path)
                    .value_or(QString());
            });
    }

    RimeFolder rime;
    TempDir backups;
    // The paths handed to the callback, in order. An empty list means that no backup was even
    // asked for.
    QStringList backedUp;
};

TEST_F(EnablePhraseFile, WritesANewFileWithoutBackup)
{
    const EnableResult result = enable();
    EXPECT_EQ(result.customFile, customFile());
    EXPECT_TRUE(result.backupFile.isEmpty());
    EXPECT_TRUE(backedUp.isEmpty());
    // The same bytes as a merge into nothing, which also shows that a folder without a compiled
    // schema gets the custom_phrase namespace and a listed translator.
    EXPECT_EQ(TempDir::read(customFile()), mergePhrasePatch({}, kCustomPhrase, customFile()).text);
}

TEST_F(EnablePhraseFile, BacksUpTheOldFileBeforeDroppingItsComments)
{
    const QByteArray old = "# 我的设置\npatch:\n  menu/page_size: 9\n";
    rime.write(QStringLiteral("wubi86.custom.yaml"), old);
    const EnableResult result = enable();
    EXPECT_TRUE(result.commentsLost);
    EXPECT_EQ(backedUp, QStringList{customFile()});
    // The merged file has lost the comment line, so only a copy taken before the write can still
    // hold it.
    EXPECT_EQ(TempDir::read(result.backupFile), old);
    // Kept with the copies of that file, where 恢复备份… keeps the phrase files' ones.
    EXPECT_EQ(QFileInfo(result.backupFile).absolutePath(),
              QDir(tovalune::BackupStore(backups.path(QString()), 1).folderFor(customFile()))
                  .absolutePath());
    const YAML::Node root = YAML::Load(TempDir::read(customFile()).toStdString());
    EXPECT_EQ(root["patch"]["menu/page_size"].as<int>(), 9);
    expectLoadsCustomPhrase(root["patch"]);
}

TEST_F(EnablePhraseFile, AFileOfAnotherShapeIsLeftAloneAndNotCopied)
{
    const QByteArray old = "patch: 5\n";
    rime.write(QStringLiteral("wubi86.custom.yaml"), old);
    EXPECT_THROW(enable(), Failure);
    EXPECT_EQ(TempDir::read(customFile()), old);
    // The merge is tried before the backup, so a refused file leaves no useless copy behind.
    EXPECT_TRUE(backedUp.isEmpty());
}

TEST_F(EnablePhraseFile, AFileFarLargerThanAnyConfigurationIsNotRead)
{
    // yaml-cpp would hold the window for seconds and take hundreds of megabytes.
    const QByteArray old = "patch:\n" + QByteArray(5 * 1024 * 1024, '#');
    // The long run of # is one YAML comment, so the file would parse and merge; its size alone is
    // the ground for refusing it.
    rime.write(QStringLiteral("wubi86.custom.yaml"), old);
    try {
        enable();
        ADD_FAILURE() << "expected a failure";
    } catch (const Failure& failure) {
        // The file has 7 + 5 × 1048576 = 5242887 bytes. Divided by 1048576 this rounds to 5.0;
        // counted in millions it would read 5.2.
        EXPECT_EQ(failure.description(),
                  QStringLiteral("%1 有 5.0 MB，远大于 Rime 的配置文件，没有读取")
                      .arg(QDir::toNativeSeparators(customFile())));
    }
    EXPECT_EQ(TempDir::read(customFile()), old);
    EXPECT_TRUE(backedUp.isEmpty());
}

TEST_F(EnablePhraseFile, AFailedBackupWritesNothing)
{
    const QByteArray old = "patch:\n  menu/page_size: 9\n";
    rime.write(QStringLiteral("wubi86.custom.yaml"), old);
    try {
        // The old file can be merged, so the callback is reached. Its failure must stop the write,
        // and its text is carried on inside a message that names the file.
        enablePhraseFile(
            rime.install(), QStringLiteral("wubi86"), phraseFile(),
            [](const QString&) -> QString { throw Failure(QStringLiteral("磁盘已满")); });
        ADD_FAILURE() << "expected a failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(
            failure.description(),
            QStringLiteral("无法备份 %1：磁盘已满").arg(QDir::toNativeSeparators(customFile())));
    }
    EXPECT_EQ(TempDir::read(customFile()), old);
}

TEST_F(EnablePhraseFile, KeepsAnotherFileLoadedThroughCustomPhrase)
{
    // This schema already loads custom_phrase through that namespace. Pointing it at
    // my-phrases.txt would take the other file out of use, so a namespace of its own is expected.
    rime.compiledSchema("wubi86", "五笔86", {"table_translator", "table_translator@custom_phrase"},
                        RimeFolder::customPhraseSettings("custom_phrase", "custom_phrase"));
    const PhrasePatch patch = phrasePatchFor(rime.install(), QStringLiteral("wubi86"),
                                             rime.userFile(QStringLiteral("my-phrases.txt")));
    // The namespace comes from the file's base name with the hyphen turned into an underscore,
    // while the user_dict below keeps my-phrases, as it has to match the file.
    EXPECT_EQ(patch.translatorNamespace, QStringLiteral("my_phrases"));
    EXPECT_EQ(patch.userDict, QStringLiteral("my-phrases"));
    // The new namespace is not in the schema's list yet, so its translator has to be added.
    EXPECT_TRUE(patch.addTranslator);
}

TEST_F(EnablePhraseFile, ListsTheTranslatorOnlyOnce)
{
    // The schema lists the translator already, with no settings for it.
    rime.compiledSchema("wubi86", "五笔86", {"table_translator", "table_translator@custom_phrase"});
    const PhrasePatch patch =
        phrasePatchFor(rime.install(), QStringLiteral("wubi86"), phraseFile());
    // With no settings, the listed namespace loads no other phrase file and can be taken over.
    EXPECT_EQ(patch.translatorNamespace, QStringLiteral("custom_phrase"));
    // A listing in the patch would be added to the schema's own and name the translator twice.
    EXPECT_FALSE(patch.addTranslator);
}

} // namespace
