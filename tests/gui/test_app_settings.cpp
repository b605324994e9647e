// The window's settings object: each key's words on standard output when config.json
// cannot be read or written, the values used meanwhile, and the changed signal.

#include "app/settings/app_settings.h"
#include "base/backup_store.h"
#include "support/temp_dir.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace tovalune::testing {
namespace {

// Runs the action at once and returns what it printed, read as UTF-8. gtest prints failed
// expectations to standard output too, so one that fails inside the action ends up in the returned
// text and can upset the checks on it. Captures cannot be nested.
QString capturedStdout(const std::function<void()>& act)
{
    ::testing::internal::CaptureStdout();
    act();
    return QString::fromStdString(::testing::internal::GetCapturedStdout());
}

TEST(AppSettings, WithoutAFileEveryKeyHasItsDefaultAndNothingIsSaid)
{
    TempDir dir;
    AppSettings settings(dir.path(QStringLiteral("config.json")));
    const QString out = capturedStdout([&] {
        EXPECT_EQ(settings.loadLastFile(), std::nullopt);
        EXPECT_EQ(settings.loadFormatMode(), 1);
        EXPECT_FALSE(settings.loadKeepAllEntries());
        EXPECT_FALSE(settings.loadDeployAfterSave());
        EXPECT_EQ(settings.backupCount(), BackupStore::kDefaultKeepCount);
        EXPECT_EQ(settings.reportUnusableValues(), QString());
    });
    EXPECT_EQ(out, QString());
    // Loading defaults must not create the file; only a store may do that.
    EXPECT_FALSE(QFileInfo::exists(settings.filePath()));
}

TEST(AppSettings, StoredValuesAreReadAsTheirTypes)
{
    TempDir dir;
    // The first four values differ from the defaults checked in the test above, so a loader that
    // ignored the file would be noticed.
    const QString path = dir.write(QStringLiteral("config.json"),
                                   "{\"last_file\": \"/a/短语.txt\", \"format_mode\": 3, "
                                   "\"keep_all_entries\": true, \"deploy_after_save\": true, "
                                   "\"backup_count\": 7}");
    AppSettings settings(path);
    EXPECT_EQ(settings.loadLastFile(), QStringLiteral("/a/短语.txt"));
    EXPECT_EQ(settings.loadFormatMode(), 3);
    EXPECT_TRUE(settings.loadKeepAllEntries());
    // The getter without "load" must give the same value once the load has run.
    EXPECT_TRUE(settings.keepAllEntries());
    EXPECT_TRUE(settings.loadDeployAfterSave());
    EXPECT_TRUE(settings.deployAfterSave());
    EXPECT_EQ(settings.backupCount(), 7);
}

// Each key, read from and stored into a config.json that cannot be read.
struct UnreadableCase {
    // Serves as the trace label and as the argument expected from the changed signal.
    const char* key;
    std::function<void(AppSettings&)> load;
    const char* loadWords; // nullptr: nothing is said
    // Empty for a key that this test only reads; the loop then skips all the checks on storing.
    std::function<void(AppSettings&)> store;
    const char* storeWords;
    // Empty where the test has no getter to ask; the file and signal checks still run.
    std::function<bool(const AppSettings&)> storedValueInUse;
};

TEST(AppSettings, AnUnreadableFileIsReportedInEachKeysWordsAndNeverOverwritten)
{
    const UnreadableCase cases[] = {
        {"last_file", [](AppSettings& s) { EXPECT_EQ(s.loadLastFile(), std::nullopt); },
         "读取配置文件失败: ", [](AppSettings& s) { s.setLastFile(QStringLiteral("/b.txt")); },
         "保存配置文件失败: ", nullptr},
        {"format_mode", [](AppSettings& s) { EXPECT_EQ(s.loadFormatMode(), 1); },
         "加载格式化方案失败: ", [](AppSettings& s) { s.setFormatMode(2); },
         "保存格式化方案失败: ", nullptr},
        {"keep_all_entries", [](AppSettings& s) { EXPECT_FALSE(s.loadKeepAllEntries()); },
         "加载保留同码多词设置失败: ", [](AppSettings& s) { s.setKeepAllEntries(true); },
         "保存保留同码多词设置失败: ", [](const AppSettings& s) { return s.keepAllEntries(); }},
        {"deploy_after_save", [](AppSettings& s) { EXPECT_FALSE(s.loadDeployAfterSave()); },
         "读取配置文件失败: ", [](AppSettings& s) { s.setDeployAfterSave(true); },
         "保存配置文件失败: ", [](const AppSettings& s) { return s.deployAfterSave(); }},
        // Read at every save; the start-up reads have said what is wrong.
        {"backup_count",
         [](AppSettings& s) { EXPECT_EQ(s.backupCount(), BackupStore::kDefaultKeepCount); },
         nullptr, nullptr, nullptr, nullptr},
    };
    // Behind the byte-order mark is ordinary JSON with format_mode 2. The load must still give the
    // default 1, which shows that nothing is taken from a refused file.
    const QByteArray unreadable = "\xEF\xBB\xBF{\"format_mode\": 2}";
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.key);
        TempDir dir;
        const QString path = dir.write(QStringLiteral("config.json"), unreadable);
        AppSettings settings(path);
        // Watches from before the load and is never cleared, so the single signal expected after
        // the store also proves that loading announces nothing.
        QSignalSpy changed(&settings, &AppSettings::changed);

        QString out = capturedStdout([&] { c.load(settings); });
        // Silence is required here, not merely allowed: a backup count that printed its own
        // message would fail.
        if (c.loadWords == nullptr) {
            EXPECT_EQ(out, QString());
        } else {
            EXPECT_TRUE(out.startsWith(QString::fromUtf8(c.loadWords))) << out.toStdString();
            EXPECT_TRUE(out.contains(u"字节顺序标记")) << out.toStdString();
            EXPECT_TRUE(out.endsWith(u'\n'));
            // Together with the check on the ending, this makes the report exactly one line.
            EXPECT_EQ(out.count(u'\n'), 1);
        }
        if (!c.store)
            continue;

        out = capturedStdout([&] { c.store(settings); });
        EXPECT_TRUE(out.startsWith(QString::fromUtf8(c.storeWords))) << out.toStdString();
        // A store that cannot read the old file must leave its bytes alone, or the other settings
        // in it would be lost.
        EXPECT_EQ(TempDir::read(path), unreadable);
        // The choice holds for this run all the same, and is announced.
        if (c.storedValueInUse) {
            // Both getters start from false and the store sets true, so this cannot pass on the
            // default.
            EXPECT_TRUE(c.storedValueInUse(settings));
        }
        // One signal is due even though the write failed. The assertion also guards the
        // constFirst() calls below, which need a non-empty list.
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.constFirst().constFirst().toString(), QString::fromLatin1(c.key));
    }
}

TEST(AppSettings, EachChangeIsStoredAndAnnounced)
{
    TempDir dir;
    AppSettings settings(dir.path(QStringLiteral("config.json")));
    QSignalSpy changed(&settings, &AppSettings::changed);
    // The order of these calls matters, since the key list below is compared in sequence.
    const QString out = capturedStdout([&] {
        settings.setDeployAfterSave(true);
        settings.setKeepAllEntries(true);
        settings.setLastFile(QStringLiteral("/a.txt"));
        settings.setFormatMode(3);
    });
    // Storing into a file that does not exist yet is no error and prints nothing.
    EXPECT_EQ(out, QString());
    QStringList keys;
    for (const QList<QVariant>& signal : changed)
        keys.append(signal.constFirst().toString());
    EXPECT_EQ(keys,
              (QStringList{QStringLiteral("deploy_after_save"), QStringLiteral("keep_all_entries"),
                           QStringLiteral("last_file"), QStringLiteral("format_mode")}));

    // A second object has only the file to go by. Finding all four values shows that each store
    // kept the keys written before it.
    AppSettings again(settings.filePath());
    EXPECT_TRUE(again.loadDeployAfterSave());
    EXPECT_TRUE(again.loadKeepAllEntries());
    EXPECT_EQ(again.loadLastFile(), QStringLiteral("/a.txt"));
    EXPECT_EQ(again.loadFormatMode(), 3);
}

} // namespace
} // namespace tovalune::testing
