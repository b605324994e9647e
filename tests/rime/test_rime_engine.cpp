// The whole loop against the real Rime: a phrase saved by Tovalune into a user folder
// with the stock Wubi-86 schema is not offered until the schema is made to load the file
// and Rime is redeployed; then the engine offers it for its code.

#include "base/backup_store.h"
#include "base/sync_base_store.h"
#include "editor/format_text.h"
#include "phrases/merge_review.h"
#include "phrases/microsoft_phrases.h"
#include "phrases/phrase_check.h"
#include "phrases/phrase_file.h"
#include "phrases/sync_merge.h"
#include "phrases/table_cleanup.h"
#include "phrases/text_replacements.h"
#include "rime/deploy_runner.h"
#include "rime/phrase_patch.h"
#include "rime/schema_tables.h"
#include "rime/sync_folder.h"
#include "support/temp_dir.h"
#include "wubi/standard_code.h"
#include "wubi/wubi_table.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#ifdef TOVALUNE_HAVE_LIBRIME
#include <rime_api.h>
#endif

using namespace tovalune;
using namespace Qt::StringLiterals;
using tovalune::testing::TempDir;

namespace {

const QString kSharedData = QStringLiteral("/usr/share/rime-data");

#ifdef TOVALUNE_HAVE_LIBRIME
// The candidates the engine shows for `keys` with the Wubi-86 schema. Logging is set up
// once per process: glog refuses a second set-up.
// Traits for a user folder; the byte arrays must outlive their use.
struct Traits {
    explicit Traits(const QString& userFolder)
        : user(QFile::encodeName(userFolder))
        , shared(QFile::encodeName(kSharedData))
    {
        RIME_STRUCT_INIT(RimeTraits, traits);
        traits.shared_data_dir = shared.constData();
        traits.user_data_dir = user.constData();
        traits.distribution_name = "Tovalune tests";
        traits.distribution_code_name = "tovalune-tests";
        traits.distribution_version = "1";
        traits.app_name = "rime.tovalune-tests";
        traits.min_log_level = 2; // errors only
        traits.log_dir = "";      // to standard error, not files in /tmp
        static bool setUp = false;
        if (!setUp) {
            rime_get_api()->setup(&traits);
            setUp = true;
        }
    }
    QByteArray user;
    QByteArray shared;
    RimeTraits traits = {};
};

QStringList candidates(const QString& userFolder, const QByteArray& keys)
{
    RimeApi* api = rime_get_api();
    Traits traits(userFolder);
    api->initialize(&traits.traits);
    QStringList texts;
    const RimeSessionId session = api->create_session();
    if (session && api->select_schema(session, "wubi86") &&
        api->simulate_key_sequence(session, keys.constData())) {
        RIME_STRUCT(RimeContext, context);
        if (api->get_context(session, &context)) {
            for (int i = 0; i < context.menu.num_candidates; ++i)
                texts.append(QString::fromUtf8(context.menu.candidates[i].text));
            api->free_context(&context);
        }
    }
    if (session)
        api->destroy_session(session);
    api->finalize();
    return texts;
}
#endif

struct EngineCase {
    const char* name;
    QString editorText; // as typed into the text box
    int formatMode;
    QByteArray code;
};

// A Rime user folder with the stock Wubi-86 schema, deployed once.
class RimeUserFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef TOVALUNE_HAVE_LIBRIME
        GTEST_SKIP() << "librime-dev was not found when building";
#else
        deployer = QStandardPaths::findExecutable(QStringLiteral("rime_deployer"));
        if (deployer.isEmpty())
            GTEST_SKIP() << "rime_deployer (librime-bin) is not installed";
        if (!QFileInfo::exists(kSharedData + QStringLiteral("/wubi86.schema.yaml")))
            GTEST_SKIP() << "the Wubi-86 schema (rime-data-wubi) is not installed";
        install = {rime::FrontEnd::None, dir.path(QStringLiteral("rime")), kSharedData};
        QDir().mkpath(install.userFolder);
        // Only Wubi-86 in the schema list keeps the deployment to a second; the user
        // picked it before.
        dir.write(QStringLiteral("rime/default.custom.yaml"),
                  "patch:\n  schema_list:\n    - schema: wubi86\n");
        dir.write(QStringLiteral("rime/user.yaml"), "var:\n  previously_selected_schema: wubi86\n");
        deploy();
#endif
    }

    // Deploys the user folder as a front end would, through the runner.
    void deploy()
    {
        rime::DeployRunner runner;
        QSignalSpy succeeded(&runner, &rime::DeployRunner::succeeded);
        QSignalSpy failed(&runner, &rime::DeployRunner::failed);
        runner.start({deployer,
                      {QStringLiteral("--build"), install.userFolder, kSharedData,
                       QDir(install.userFolder).filePath(QStringLiteral("build"))}},
                     install.userFolder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return succeeded.count() + failed.count() > 0; }, 60000));
        ASSERT_EQ(succeeded.count(), 1)
            << (failed.isEmpty() ? std::string()
                                 : failed.constFirst().constFirst().toString().toStdString());
    }

    // Makes the selected schema load `phraseFile` and deploys again.
    void enable(const QString& phraseFile)
    {
        const rime::SchemaCheck check = rime::checkSelectedSchema(install, phraseFile);
        rime::enablePhraseFile(install, check.schemaId, phraseFile, [this](const QString& path) {
            return BackupStore(backups.path(QString()), BackupStore::kDefaultKeepCount)
                .backupBeforeWrite(path)
                .value_or(QString());
        });
        deploy();
    }

    TempDir dir;
    TempDir backups;
    QString deployer;
    rime::RimeInstall install;
};

class RealRimeEngine : public RimeUserFolder, public ::testing::WithParamInterface<EngineCase> {};

TEST_P(RealRimeEngine, OffersASavedPhraseOnceTheSchemaLoadsTheFile)
{
#ifdef TOVALUNE_HAVE_LIBRIME
    const EngineCase& c = GetParam();
    const QString text = format_text(c.editorText, c.formatMode);
    if (c.editorText.contains(u'\n')) {
        EXPECT_TRUE(text.contains(QChar(0x2029)));
    }
    PhraseLines lines;
    lines.append(
        (text + QStringLiteral("\t") + QString::fromLatin1(c.code) + QStringLiteral("\t3\n"))
            .toStdString());
    const QString phraseFile =
        QDir(install.userFolder).filePath(QStringLiteral("custom_phrase.txt"));
    writePhraseFile(phraseFile, fixedHeaderLines(), lines);

    rime::SchemaCheck check = rime::checkSelectedSchema(install, phraseFile);
    EXPECT_EQ(check.schemaId, QStringLiteral("wubi86"));
    EXPECT_FALSE(check.loadsFile);
    EXPECT_FALSE(candidates(install.userFolder, c.code).contains(text));

    enable(phraseFile);

    check = rime::checkSelectedSchema(install, phraseFile);
    EXPECT_TRUE(check.loadsFile);
    const QStringList offered = candidates(install.userFolder, c.code);
    EXPECT_TRUE(offered.contains(text)) << offered.join(u'|').toStdString();
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealRimeEngine,
    ::testing::Values(EngineCase{"PlainPhrase", QStringLiteral("托瓦伦编辑器"), 1, "tvlu"},
                      // Two indented lines joined with U+2029 into one table entry.
                      EngineCase{"MultiLinePhrase", QStringLiteral("第一行\n第二行"), 2, "dyhh"}),
    [](const auto& info) { return std::string(info.param.name); });

// Entries merged from another input method's custom phrases, from a word list, from
// Microsoft's user-defined phrases and from macOS text replacements, added and saved as
// the window does, are offered for their codes, in the source's order.
TEST_F(RimeUserFolder, OffersMergedEntries)
{
#ifdef TOVALUNE_HAVE_LIBRIME
    const PhraseLines table = {"托瓦伦编辑器\ttvlu\t3\n"};
    const WubiTable wubi = readWubiTable(kSharedData + QStringLiteral("/wubi86.dict.yaml"));
    ReviewRules rules;
    rules.mode = CleanupMode::KeepAllEntries;
    rules.codeFor = [&](QStringView text, QString&) { return standardWordCode(text, wubi).code; };
    rules.formatLines = [](QStringView text) { return format_text(text, 1); };

    PhraseLines merged = table;
    const auto addReviewed = [&](MergeReview& review) {
        while (!review.step(100)) {
        }
        for (const std::string& line : review.linesToAdd())
            merged.append(line);
    };
    const auto merge = [&](const QString& source, SourceFormat format) {
        MergeReview review(merged, rules);
        review.start(source, format);
        addReviewed(review);
    };
    merge(QStringLiteral("; 自定义短语\nhbdr,2=合并词条\nhbdr,1=合并导入\nhbdr,-1=停用的词\n"),
          SourceFormat::CustomPhrase);
    merge(QStringLiteral("托瓦伦\n"), SourceFormat::WordList);
    // Microsoft's user-defined phrases and macOS text replacements, as those systems'
    // exports hold them.
    {
        const MicrosoftPhraseRead dat = readMicrosoftPhrases(
            renderMicrosoftPhrases({"微软次选\twrcx\t1\n", "微软首选\twrcx\t9\n"}, 0).bytes);
        MergeReview review(merged, rules);
        review.start(dat.entries, dat.problem);
        addReviewed(review);
    }
    merge(QString::fromUtf8(renderTextReplacements({"苹果替换\tpgth\t3\n"}).bytes),
          SourceFormat::TextReplacements);
    cleanUpForSave(merged, CleanupMode::KeepAllEntries);
    const QString phraseFile =
        QDir(install.userFolder).filePath(QStringLiteral("custom_phrase.txt"));
    writePhraseFile(phraseFile, fixedHeaderLines(), merged);
    enable(phraseFile);

    // Order 1 first; the switched-off entry is not there.
    const QStringList offered = candidates(install.userFolder, "hbdr");
    ASSERT_GE(offered.size(), 2) << offered.join(u'|').toStdString();
    EXPECT_EQ(offered.mid(0, 2),
              (QStringList{QStringLiteral("合并导入"), QStringLiteral("合并词条")}))
        << offered.join(u'|').toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("停用的词")));
    const QString wordCode = *standardWordCode(u"托瓦伦", wubi).code;
    EXPECT_TRUE(candidates(install.userFolder, wordCode.toLatin1()).contains(u"托瓦伦"_s))
        << wordCode.toStdString();
    EXPECT_TRUE(candidates(install.userFolder, "tvlu").contains(u"托瓦伦编辑器"_s));
    const QStringList microsoft = candidates(install.userFolder, "wrcx");
    ASSERT_GE(microsoft.size(), 2) << microsoft.join(u'|').toStdString();
    EXPECT_EQ(microsoft.mid(0, 2), (QStringList{u"微软首选"_s, u"微软次选"_s}))
        << microsoft.join(u'|').toStdString();
    EXPECT_TRUE(candidates(install.userFolder, "pgth").contains(u"苹果替换"_s));
#endif
}

// Lines Rime does not offer as they stand (spaces for TAB, a capital or full-width code,
// a BOM in the text, no weight under the one-line-per-code save) are offered once the
// check's fixes are applied.
class FixedLinesInRime : public RimeUserFolder {};

TEST_F(FixedLinesInRime, TheCheckFixesAreReadAndOffered)
{
#ifdef TOVALUNE_HAVE_LIBRIME
    const struct {
        const char* line;
        const char* text;
        QByteArray code;
    } cases[] = {
        {"托瓦 tvlu 3\n", "托瓦", "tvlu"},
        {"伦编\tTVLB\t3\n", "伦编", "tvlb"},
        {"编辑器\t\xef\xbd\x98\xef\xbd\x8c\xef\xbd\x82\xef\xbd\x8a\t3\n", "编辑器", "xlbj"},
        {"\xe2\x80\x8b器件\ttvlk\t2\n", "器件", "tvlk"},
    };
    PhraseLines broken;
    for (const auto& c : cases)
        broken.append(c.line);
    const PhraseProblems problems = checkPhraseLines(broken, CheckOptions());
    ASSERT_EQ(problems.size(), std::size(cases));
    PhraseLines fixed;
    for (const PhraseProblem& problem : problems) {
        ASSERT_TRUE(problem.fix.has_value()) << broken[problem.row];
        fixed.append(*problem.fix);
    }

    const QString phraseFile =
        QDir(install.userFolder).filePath(QStringLiteral("custom_phrase.txt"));
    writePhraseFile(phraseFile, fixedHeaderLines(), broken);
    enable(phraseFile);
    for (const auto& c : cases) {
        EXPECT_FALSE(candidates(install.userFolder, c.code).contains(QString::fromUtf8(c.text)))
            << c.code.constData() << " before the fix";
    }

    writePhraseFile(phraseFile, fixedHeaderLines(), fixed);
    deploy();
    for (const auto& c : cases) {
        const QStringList offered = candidates(install.userFolder, c.code);
        EXPECT_TRUE(offered.contains(QString::fromUtf8(c.text)))
            << c.code.constData() << ": " << offered.join(u'|').toStdString();
    }
#endif
}

} // namespace

// Rime's own "sync user data" copies the phrase file where the sync folder read from
// installation.yaml says, and another installation finds that copy there.
TEST_F(RimeUserFolder, RimesSyncPutsThePhraseFileWhereTheSyncFolderIsRead)
{
#ifdef TOVALUNE_HAVE_LIBRIME
    const QString sync = dir.path(QStringLiteral("cloud/RimeSync"));
    dir.write(QStringLiteral("rime/installation.yaml"),
              "installation_id: office\nsync_dir: " + QFile::encodeName(sync) + "\n");
    const QByteArray table = "托瓦伦编辑器\ttvlu\t3\n";
    dir.write(QStringLiteral("rime/custom_phrase.txt"), table);

    RimeApi* api = rime_get_api();
    Traits traits(install.userFolder);
    api->deployer_initialize(&traits.traits);
    ASSERT_TRUE(api->sync_user_data());
    api->join_maintenance_thread();
    api->finalize();

    const std::optional<rime::SyncSetup> office = rime::readSyncSetup(install.userFolder);
    ASSERT_TRUE(office);
    EXPECT_EQ(office->installationId, u"office"_s);
    EXPECT_EQ(office->syncFolder, sync);
    const QString copy = rime::ownCopyPath(*office, QStringLiteral("custom_phrase.txt"));
    EXPECT_EQ(TempDir::read(copy), table) << "Rime copied the file where we write it";

    const rime::SyncSetup home{u"home"_s, sync};
    const std::vector<rime::SyncedCopy> found =
        rime::otherInstallationsCopies(home, QStringLiteral("custom_phrase.txt"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].installationId, u"office"_s);
    EXPECT_EQ(found[0].path, copy);
    EXPECT_TRUE(
        rime::otherInstallationsCopies(*office, QStringLiteral("custom_phrase.txt")).empty())
        << "its own copy is not another computer's";
#endif
}

#ifdef TOVALUNE_HAVE_LIBRIME
namespace {

// Rime's own 同步用户数据 on the user folder `userFolder`, through librime's API.
void syncUserData(const QString& userFolder)
{
    RimeApi* api = rime_get_api();
    Traits traits(userFolder);
    api->deployer_initialize(&traits.traits);
    ASSERT_TRUE(api->sync_user_data());
    api->join_maintenance_thread();
    api->finalize();
}

// A merge from another installation's copy with the review's ticks as they come, as
// 从其他电脑合并… applies it: the table saved, the copy kept as the next base.
void mergeFromCopy(const QString& table, const QString& id, const QString& copy,
                   const SyncBaseStore& bases)
{
    const QByteArray bytes = TempDir::read(copy);
    const std::optional<QByteArray> base = bases.base(table, id);
    const PhraseLines ours = readPhraseFile(table);
    const std::vector<SyncRow> rows =
        compareForSync(base ? std::optional<PhraseLines>(parsePhraseFile(*base)) : std::nullopt,
                       parsePhraseFile(bytes), ours, CleanupMode::OnePerCode);
    std::vector<bool> ticks;
    for (const SyncRow& row : rows)
        ticks.push_back(row.tickedByDefault);
    PhraseLines merged = applySyncRows(ours, rows, ticks);
    cleanUpForSave(merged, CleanupMode::OnePerCode);
    writePhraseFile(table, fixedHeaderLines(), merged);
    bases.remember(table, id, bytes);
}

} // namespace
#endif

// Two computers, office and home, with one sync folder: Rime's own sync puts office's
// table there, home merges it, office changes (an entry deleted, one added, a weight
// changed) and syncs again, home merges again, and home's engine offers the result.
TEST_F(RimeUserFolder, TwoComputersKeepOneTableThroughRimesSyncFolder)
{
#ifdef TOVALUNE_HAVE_LIBRIME
    const QString sync = dir.path(u"云盘/RimeSync"_s);
    const QString office = dir.path(u"office"_s);
    ASSERT_TRUE(QDir().mkpath(office));
    const QByteArray syncDir = "sync_dir: \"" + QFile::encodeName(sync) + "\"\n";
    // Rime writes install_time once, at its first start on a computer.
    dir.write(u"office/installation.yaml"_s,
              "installation_id: office\ninstall_time: \"Mon Dec  1 09:00:00 2025\"\n" + syncDir);
    dir.write(u"rime/installation.yaml"_s, "installation_id: home\n" + syncDir);
    const QString officeTable = QDir(office).filePath(u"custom_phrase.txt"_s);
    const QString homeTable = QDir(install.userFolder).filePath(u"custom_phrase.txt"_s);
    writePhraseFile(officeTable, fixedHeaderLines(),
                    {"同步甲\ttvla\t3\n", "同步乙\ttvlb\t3\n", "同步丙\ttvlc\t3\n"});
    writePhraseFile(homeTable, fixedHeaderLines(), {"家里的词\ttvlh\t3\n"});
    const SyncBaseStore bases(dir.path(u"private/sync_bases"_s));

    const auto mergeOffice = [&] {
        const std::optional<rime::SyncSetup> home = rime::readSyncSetup(install.userFolder);
        ASSERT_TRUE(home);
        const std::vector<rime::SyncedCopy> copies =
            rime::otherInstallationsCopies(*home, u"custom_phrase.txt"_s);
        ASSERT_EQ(copies.size(), 1u);
        ASSERT_EQ(copies[0].installationId, u"office"_s);
        mergeFromCopy(homeTable, copies[0].installationId, copies[0].path, bases);
    };

    syncUserData(office);
    mergeOffice();
    EXPECT_EQ(readPhraseFile(homeTable), (PhraseLines{"家里的词\ttvlh\t3\n", "同步甲\ttvla\t3\n",
                                                      "同步乙\ttvlb\t3\n", "同步丙\ttvlc\t3\n"}))
        << "the first merge adds";

    writePhraseFile(officeTable, fixedHeaderLines(),
                    {"同步甲\ttvla\t3\n", "同步丙\ttvlc\t9\n", "同步丁\ttvld\t3\n"});
    syncUserData(office);
    mergeOffice();
    EXPECT_EQ(readPhraseFile(homeTable), (PhraseLines{"家里的词\ttvlh\t3\n", "同步甲\ttvla\t3\n",
                                                      "同步丙\ttvlc\t9\n", "同步丁\ttvld\t3\n"}));

    // A third computer also named "office": its Rime's sync takes office's folder there,
    // which office tells from the installation.yaml Rime copied with the phrase file.
    const std::optional<rime::SyncSetup> officeSetup = rime::readSyncSetup(office);
    ASSERT_TRUE(officeSetup);
    EXPECT_FALSE(rime::ownFolderUsedByAnother(office, *officeSetup));
    ASSERT_TRUE(QDir().mkpath(dir.path(u"twin"_s)));
    dir.write(u"twin/installation.yaml"_s,
              "installation_id: office\ninstall_time: \"Tue Mar  3 20:00:00 2026\"\n" + syncDir);
    syncUserData(dir.path(u"twin"_s));
    EXPECT_TRUE(rime::ownFolderUsedByAnother(office, *officeSetup));

    enable(homeTable);
    EXPECT_TRUE(candidates(install.userFolder, "tvla").contains(u"同步甲"_s));
    EXPECT_FALSE(candidates(install.userFolder, "tvlb").contains(u"同步乙"_s)) << "deleted there";
    EXPECT_TRUE(candidates(install.userFolder, "tvlc").contains(u"同步丙"_s));
    EXPECT_TRUE(candidates(install.userFolder, "tvld").contains(u"同步丁"_s)) << "added there";
    EXPECT_TRUE(candidates(install.userFolder, "tvlh").contains(u"家里的词"_s)) << "kept here";
#endif
}
