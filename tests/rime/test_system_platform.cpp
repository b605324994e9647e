// The machine behind the Rime rules. On Windows, the registry values Weasel's installer
// writes are read through each registry view; the rules' own tables stand in for the
// registry everywhere else.

#include "rime/rime_platform.h"

#include <QSettings>
#include <QUuid>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN

namespace {

using namespace tovalune::rime;

// A key of the test's own below the current user's Software key, removed afterwards.
class SystemRegistryTest : public ::testing::Test {
protected:
    ~SystemRegistryTest() override { QSettings(m_parent, QSettings::NativeFormat).remove(m_name); }

    const QString m_parent = QStringLiteral("HKEY_CURRENT_USER\\Software\\Tovalune tests");
    const QString m_name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString key = m_parent + u'\\' + m_name;
};

TEST_F(SystemRegistryTest, AStringValueIsReadInEveryViewAndAMissingOneIsNothing)
{
    const QString folder = QStringLiteral("C:\\Users\\测试 用户\\AppData\\Roaming\\Rime");
    QSettings(key, QSettings::NativeFormat).setValue(QStringLiteral("RimeUserDir"), folder);

    const SystemRimePlatform platform;
    // The current user's Software key is one key in both views.
    for (const RegistryView view :
         {RegistryView::Native, RegistryView::Bits32, RegistryView::Bits64}) {
        SCOPED_TRACE(static_cast<int>(view));
        EXPECT_EQ(platform.registryValue(key, QStringLiteral("RimeUserDir"), view), folder);
        EXPECT_EQ(platform.registryValue(key, QStringLiteral("WeaselRoot"), view), std::nullopt);
        EXPECT_EQ(platform.registryValue(key + QStringLiteral("\\Missing"),
                                         QStringLiteral("RimeUserDir"), view),
                  std::nullopt);
    }
}

} // namespace

#endif
