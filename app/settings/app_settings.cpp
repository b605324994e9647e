/*
 * Reads the window's settings from one file and stores each change there, turning a std::exception
 * from either into a line on standard output instead of passing it to the caller. Reads go through
 * load(), which supplies a fallback, and changes through store(), which announces the key whether
 * or not the write succeeded. The three menu options are also held in members: the constructor
 * gives them defaults, their load methods replace these with the file's values, and the setters
 * update them. The other values are not held here, so each call for one goes back to the file.
 */
#include "app/settings/app_settings.h"

#include "base/console_text.h"
#include "base/failure.h"
#include "base/settings_file.h"

#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace tovalune {

namespace {

// What standard output says when a key cannot be read or stored; no text: nothing is said.
struct FailureWords {
    const char* key;
    // A null pointer here or in `storing` makes reportFailure() say nothing for that operation.
    const char16_t* reading;
    const char16_t* storing;
};

// Each key handed to load() or store() needs a row here, so a new setting must be added to this
// table too.
constexpr FailureWords kFailureWords[] = {
    {settings::kLastFileKey, u"读取配置文件失败", u"保存配置文件失败"},
    {settings::kFormatModeKey, u"加载格式化方案失败", u"保存格式化方案失败"},
    {settings::kKeepAllEntriesKey, u"加载保留同码多词设置失败", u"保存保留同码多词设置失败"},
    {settings::kDeployAfterSaveKey, u"读取配置文件失败", u"保存配置文件失败"},
    {settings::kSyncAfterSaveKey, u"读取配置文件失败", u"保存配置文件失败"},
    // Reported by the start-up reads, which come first; nothing is ever stored.
    {settings::kBackupCountKey, nullptr, nullptr},
    {settings::kCheckPanelGeometryKey, u"读取检查窗口的位置失败", u"保存检查窗口的位置失败"},
};

const FailureWords& failureWords(const char* key)
{
    for (const FailureWords& words : kFailureWords) {
        // Compares the characters, not the addresses, so a key matches whichever pointer to its
        // name the caller holds.
        if (std::strcmp(words.key, key) == 0)
            return words;
    }
    // In a build without assertions an unlisted key falls through to the first row, so its failure
    // is still reported, in the words for the configuration file.
    Q_ASSERT_X(false, "failureWords", key);
    return kFailureWords[0];
}

void reportFailure(const char16_t* words, const std::exception& failure)
{
    if (words == nullptr)
        return;
    // The two-argument arg() fills both places in one pass, so a "%1" inside the failure's own
    // text is not taken for a placeholder.
    console::write(
        stdout,
        QStringLiteral("%1: %2\n").arg(QString::fromUtf16(words), describeFailure(failure)));
}

} // namespace

// The path is made absolute once, so a later change of working directory does not lead to another
// file. No setting is read here; the options hold their defaults until the load methods run.
AppSettings::AppSettings(const QString& configFile, QObject* parent)
    : QObject(parent)
    , m_file(QFileInfo(configFile).absoluteFilePath())
    , m_keepAllEntries(settings::defaultBool(settings::kKeepAllEntriesKey))
    , m_deployAfterSave(settings::defaultBool(settings::kDeployAfterSaveKey))
    , m_syncAfterSave(settings::defaultBool(settings::kSyncAfterSaveKey))
{
}

// Value is deduced from `fallback`, and the result of `read` is converted to it. The words for the
// key are looked up after an exception, so a successful read does not touch the table.
template <typename Value, typename Read>
Value AppSettings::load(const char* key, Value fallback, Read read) const
{
    // Tested on each read, so a file created while the program runs is used from the next read on.
    if (!QFileInfo::exists(m_file))
        return fallback;
    try {
        return read();
    } catch (const std::exception& failure) {
        reportFailure(failureWords(key).reading, failure);
        return fallback;
    }
}

template <typename Store> void AppSettings::store(const char* key, Store write)
{
    // The callback runs before store() returns, which is why the setters may capture their
    // arguments by reference.
    try {
        write();
    } catch (const std::exception& failure) {
        reportFailure(failureWords(key).storing, failure);
    }
    // Outside the try block and reached after a failed write as well: the new value is in use
    // either way, and listeners have to follow it.
    Q_EMIT changed(QString::fromLatin1(key));
}

std::optional<QString> AppSettings::loadLastFile()
{
    return load(settings::kLastFileKey, std::optional<QString>(),
                [this] { return settings::readLastFile(m_file); });
}

int AppSettings::loadFormatMode()
{
    const char* key = settings::kFormatModeKey;
    return load(key, settings::defaultInt(key),
                [this] { return settings::readFormatMode(m_file); });
}

bool AppSettings::loadKeepAllEntries()
{
    const char* key = settings::kKeepAllEntriesKey;
    // The member takes whatever load() gives, so with a missing or unreadable file it goes back to
    // the default.
    m_keepAllEntries = load(key, settings::defaultBool(key),
                            [this, key] { return settings::readBool(m_file, key); });
    return m_keepAllEntries;
}

bool AppSettings::loadDeployAfterSave()
{
    const char* key = settings::kDeployAfterSaveKey;
    m_deployAfterSave = load(key, settings::defaultBool(key),
                             [this, key] { return settings::readBool(m_file, key); });
    return m_deployAfterSave;
}

bool AppSettings::loadSyncAfterSave()
{
    const char* key = settings::kSyncAfterSaveKey;
    m_syncAfterSave = load(key, settings::defaultBool(key),
                           [this, key] { return settings::readBool(m_file, key); });
    return m_syncAfterSave;
}

int AppSettings::backupCount() const
{
    const char* key = settings::kBackupCountKey;
    return load(key, settings::defaultInt(key),
                [this, key] { return settings::readInt(m_file, key); });
}

std::optional<QRect> AppSettings::checkPanelGeometry() const
{
    const char* key = settings::kCheckPanelGeometryKey;
    return load(key, std::optional<QRect>(),
                [this, key] { return settings::readRect(m_file, key); });
}

QString AppSettings::reportUnusableValues()
{
    if (!QFileInfo::exists(m_file))
        return {};
    QStringList reports;
    try {
        // Reports are gathered before the first one is printed, so an exception halfway through
        // leaves no partial list on standard output.
        for (const settings::UnusableSetting& setting : settings::unusableSettings(m_file))
            reports.append(settings::describe(setting));
    } catch (const std::exception&) {
        // The reads before this one have said that the file cannot be read.
        return {};
    }
    for (const QString& report : reports)
        console::write(stdout, report + u'\n');
    // Joining an empty list gives an empty string, the same result as for a missing file.
    return reports.join(QStringLiteral("；"));
}

void AppSettings::setLastFile(const QString& path)
{
    store(settings::kLastFileKey, [&] { settings::storeLastFile(m_file, path); });
}

void AppSettings::setFormatMode(int mode)
{
    store(settings::kFormatModeKey, [&] { settings::storeFormatMode(m_file, mode); });
}

void AppSettings::setKeepAllEntries(bool keep)
{
    // Must come before store(): that emits changed(), and CleanupNotices answers by asking
    // keepAllEntries(). With the order reversed it would see the old value and leave its warning
    // up.
    m_keepAllEntries = keep;
    store(settings::kKeepAllEntriesKey,
          [&] { settings::storeBool(m_file, settings::kKeepAllEntriesKey, keep); });
}

void AppSettings::setDeployAfterSave(bool deploy)
{
    // Set ahead of store() so that a listener of changed() already reads the new value.
    m_deployAfterSave = deploy;
    store(settings::kDeployAfterSaveKey,
          [&] { settings::storeBool(m_file, settings::kDeployAfterSaveKey, deploy); });
}

void AppSettings::setSyncAfterSave(bool sync)
{
    m_syncAfterSave = sync;
    store(settings::kSyncAfterSaveKey,
          [&] { settings::storeBool(m_file, settings::kSyncAfterSaveKey, sync); });
}

void AppSettings::setCheckPanelGeometry(const QRect& geometry)
{
    store(settings::kCheckPanelGeometryKey,
          [&] { settings::storeRect(m_file, settings::kCheckPanelGeometryKey, geometry); });
}

} // namespace tovalune
