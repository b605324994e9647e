// The deploy call of fcitx5 over D-Bus, answered by a stand-in controller that the test
// registers on a private session bus of its own. The stand-in answers from this thread's
// event loop, so a call that blocked the thread would never be answered.

#include "rime/deploy_runner.h"
#include "rime/rime_install.h"
#include "rime/rime_user_state.h"
#include "support/fake_rime_platform.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovalune;
using tovalune::testing::FakeRimePlatform;
using tovalune::testing::PrivateSessionBus;
using tovalune::testing::TempDir;

namespace {

// Each value selects a branch in handleMessage, except Absent: that case never registers the
// controller, so the bus daemon itself turns the call down. NeverReplies differs in that the
// service is on the bus and receives the call.
enum class Answer { DeploysAndReplies, Refuses, RepliesButDoesNotDeploy, NeverReplies, Absent };

// fcitx5's controller as far as the deploy call goes: it keeps what it was asked.
class StandInController : public QDBusVirtualObject {
public:
    Answer answer = Answer::DeploysAndReplies;
    QString userFolder;
    // Filled before the answer is chosen, so refused and unanswered calls can be checked too.
    QList<QDBusMessage> calls;

    // Interface, member and arguments are not looked at here. A wrong call would be answered like
    // a right one, and the checks at the end of the test are what catch it.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        calls.append(message);
        switch (answer) {
        case Answer::DeploysAndReplies:
            // Written before the reply goes out, so the new time is already in the file when the
            // caller hears of success.
            writeBuildTime();
            connection.send(message.createReply());
            break;
        case Answer::Refuses:
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                         QStringLiteral("Invalid config")));
            break;
        case Answer::RepliesButDoesNotDeploy:
            connection.send(message.createReply());
            break;
        // Nothing is sent, yet the message still counts as handled: returning false would make Qt
        // send an error reply of its own, and the caller would see a refusal instead of silence.
        case Answer::NeverReplies:
        case Answer::Absent:
            break;
        }
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    // What a finished deployment leaves in the user folder.
    void writeBuildTime() const
    {
        QFile file(userFolder + QStringLiteral("/user.yaml"));
        // A failed assertion leaves only this helper; handleMessage would still send its reply.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("var:\n  last_build_time: " +
                   QByteArray::number(QDateTime::currentSecsSinceEpoch()) + "\n");
    }
};

struct BusCase {
    const char* name;
    Answer answer;
    QString failure; // empty: the deployment succeeds
};

class BusDeploy : public ::testing::TestWithParam<BusCase> {
protected:
    // A skip or a failed assertion here keeps the test body from running, but TearDown still runs.
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        address = bus.start(dir);
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon gave no address";
        // An old build time, in seconds since the epoch. A case that does not deploy leaves it in
        // place, so the runner finds nothing new.
        dir.write(QStringLiteral("user.yaml"), "var:\n  last_build_time: 1700000000\n");
        controller.userFolder = dir.path(QString());
    }

    void TearDown() override
    {
        // Qt keeps connections by name. Without this, the next case would get back the connection
        // to this case's bus, since all cases share one name.
        QDBusConnection::disconnectFromBus(kServiceConnection);
    }

    // The object is registered before the service name, so a caller that can find the name also
    // finds the object behind it.
    void offerController()
    {
        QDBusConnection service = QDBusConnection::connectToBus(address, kServiceConnection);
        ASSERT_TRUE(service.isConnected()) << service.lastError().message().toStdString();
        ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/controller"), &controller));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.fcitx.Fcitx5")));
    }

    const QString kServiceConnection = QStringLiteral("stand-in fcitx5");
    TempDir dir;
    // Declared after the folder it is started with, and so destroyed before it.
    PrivateSessionBus bus;
    QString address;
    StandInController controller;
};

TEST_P(BusDeploy, AnswersAreTold)
{
    const BusCase& c = GetParam();
    controller.answer = c.answer;
    if (c.answer != Answer::Absent)
        offerController();

    FakeRimePlatform platform;
    platform.files = {platform.home + QStringLiteral("/.local/share/fcitx5/rime")};
    const rime::RimeInstall install = rime::locateRime(platform);
    ASSERT_EQ(install.frontEnd, rime::FrontEnd::Fcitx5);
    rime::DeployRunner runner;
    // This limit is the "1 秒" in the expected texts of the two cases that run out of time.
    runner.setTimeLimit(std::chrono::milliseconds(1000));
    runner.setSessionBusAddress(address);
    // Both spies exist before the start, so even a signal sent from within start() is counted.
    QSignalSpy succeeded(&runner, &rime::DeployRunner::succeeded);
    QSignalSpy failed(&runner, &rime::DeployRunner::failed);
    runner.start(rime::deployCommand(platform, install), dir.path(QString()));
    // Waiting runs the event loop that lets the controller answer. Its 10 seconds leave ample room
    // for the runner's own limit of one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return succeeded.count() + failed.count() > 0; }, 10000));
    EXPECT_FALSE(runner.isRunning());

    if (c.failure.isEmpty()) {
        // value(0) yields an empty value when there was no failure, so building the message cannot
        // go out of range.
        EXPECT_EQ(succeeded.count(), 1) << failed.value(0).value(0).toString().toStdString();
        EXPECT_EQ(succeeded.value(0).value(0).toDateTime().toSecsSinceEpoch(),
                  rime::peekLastBuildTime(dir.path(QString())).value_or(0));
    } else {
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.constFirst().constFirst().toString(), c.failure);
    }
    if (c.answer == Answer::Absent)
        return;
    // The call fcitx5 takes: SetConfig(s uri, v value), the value an empty string.
    ASSERT_EQ(controller.calls.size(), 1);
    const QDBusMessage& call = controller.calls.constFirst();
    EXPECT_EQ(call.interface(), QStringLiteral("org.fcitx.Fcitx.Controller1"));
    EXPECT_EQ(call.member(), QStringLiteral("SetConfig"));
    EXPECT_EQ(call.signature(), QStringLiteral("sv"));
    ASSERT_EQ(call.arguments().size(), 2);
    EXPECT_EQ(call.arguments().at(0).toString(),
              QStringLiteral("fcitx://config/addon/rime/deploy"));
    // A D-Bus variant arrives wrapped in QDBusVariant, so it is unwrapped before comparing.
    EXPECT_EQ(qvariant_cast<QDBusVariant>(call.arguments().at(1)).variant(), QVariant(QString()));
}

// The names become part of the test names, where GoogleTest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BusDeploy,
    ::testing::Values(
        BusCase{"DeploysAndReplies", Answer::DeploysAndReplies, {}},
        BusCase{"Refuses", Answer::Refuses,
                QStringLiteral("前端没有接受部署请求（D-Bus org.fcitx.Fcitx5）：Error "
                               "org.freedesktop.DBus.Error.InvalidArgs: Invalid config")},
        BusCase{"NotOnTheBus", Answer::Absent,
                QStringLiteral("前端没有接受部署请求（D-Bus org.fcitx.Fcitx5）：Error "
                               "org.freedesktop.DBus.Error.ServiceUnknown: The name "
                               "org.fcitx.Fcitx5 was not provided by any .service files")},
        BusCase{"RepliesButDoesNotDeploy", Answer::RepliesButDoesNotDeploy,
                QStringLiteral("1 秒内没有新的部署时间")},
        BusCase{"NeverReplies", Answer::NeverReplies, QStringLiteral("1 秒内没有新的部署时间")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
