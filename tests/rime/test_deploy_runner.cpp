#include "rime/deploy_runner.h"
#include "rime/rime_user_state.h"
#include "support/fake_deployer.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace tovalune::rime;
using tovalune::testing::TempDir;
using tovalune::testing::writeScript;

namespace {

class DeployRunnerTest : public ::testing::Test {
protected:
    DeployRunnerTest()
    {
        dir.write(QStringLiteral("user.yaml"), "var:\n  last_build_time: 1700000000\n");
        runner.setTimeLimit(std::chrono::milliseconds(1500));
    }

    // Runs `body` as the deploy call and waits for the outcome.
    void run(const QByteArray& body)
    {
        const QString script = writeScript(dir, QStringLiteral("deployer"), body);
        runner.start({script, {dir.path(QString())}}, dir.path(QString()));
        EXPECT_TRUE(runner.isRunning());
        ASSERT_TRUE(QTest::qWaitFor([&] { return succeeded.count() + failed.count() > 0; }, 10000));
        EXPECT_FALSE(runner.isRunning());
        EXPECT_EQ(succeeded.count() + failed.count(), 1);
    }

    QString failure() const
    {
        return failed.isEmpty() ? QString() : failed.constFirst().constFirst().toString();
    }

    TempDir dir;
    DeployRunner runner;
    QSignalSpy succeeded{&runner, &DeployRunner::succeeded};
    QSignalSpy failed{&runner, &DeployRunner::failed};
};

TEST_F(DeployRunnerTest, SucceedsWithTheNewBuildTime)
{
    run(tovalune::testing::kDeploysAtOnce);
    ASSERT_EQ(succeeded.count(), 1) << failure().toStdString();
    const QDateTime built = succeeded.constFirst().constFirst().toDateTime();
    EXPECT_EQ(built.toSecsSinceEpoch(), peekLastBuildTime(dir.path(QString())).value_or(0));
    EXPECT_NE(built.toSecsSinceEpoch(), 1700000000);
}

TEST_F(DeployRunnerTest, WaitsForAFrontEndThatDeploysAfterTheCallReturns)
{
    // The call returns at once; the build time appears a little later, as with fcitx5.
    run("( sleep 0.5; " + tovalune::testing::kDeploysAtOnce + ") &\n");
    ASSERT_EQ(succeeded.count(), 1) << failure().toStdString();
    EXPECT_EQ(succeeded.constFirst().constFirst().toDateTime().toSecsSinceEpoch(),
              peekLastBuildTime(dir.path(QString())).value_or(0));
}

TEST_F(DeployRunnerTest, AnOlderBuildTimeIsNotThisDeployment)
{
    // A user.yaml rewritten with a time from before the call (another program restoring
    // it, a half-written number) is not taken for the end of this deployment.
    run("printf 'var:\\n  last_build_time: 1750000\\n' > \"$1/user.yaml\"\n");
    EXPECT_EQ(failure(), QStringLiteral("1 秒内没有新的部署时间"));
}

TEST_F(DeployRunnerTest, ADeploymentInTheSameSecondAsTheLastCounts)
{
    // Start early in a second, so that the second does not change before the runner starts.
    while (QDateTime::currentMSecsSinceEpoch() % 1000 > 500)
        QTest::qWait(50);
    const QByteArray now = QByteArray::number(QDateTime::currentSecsSinceEpoch());
    dir.write(QStringLiteral("user.yaml"), "var:\n  last_build_time: " + now + "\n");
    // Let the file's own time fall before the start.
    QTest::qWait(20);
    run("cp \"$1/user.yaml\" \"$1/user.new\" && mv \"$1/user.new\" \"$1/user.yaml\"\n");
    EXPECT_EQ(succeeded.count(), 1) << failure().toStdString();
}

struct FailureCase {
    const char* name;
    QByteArray body;
    QString reason;
};

class DeployRunnerFails : public DeployRunnerTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DeployRunnerFails, SaysWhy)
{
    run(GetParam().body);
    EXPECT_EQ(failure(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeployRunnerFails,
    ::testing::Values(
        FailureCase{"ExitsNonZero",
                    "echo 'Error org.freedesktop.DBus.Error.ServiceUnknown: no owner' >&2\n"
                    "echo 'second line' >&2\nexit 3\n",
                    QStringLiteral("deployer 退出码 3：Error org.freedesktop.DBus.Error."
                                   "ServiceUnknown: no owner")},
        FailureCase{"ExitsNonZeroSilently", "exit 1\n", QStringLiteral("deployer 退出码 1")},
        FailureCase{"Crashes", "kill -SEGV $$\n", QStringLiteral("deployer 异常退出")},
        FailureCase{"NoNewBuildTime", "exit 0\n", QStringLiteral("1 秒内没有新的部署时间")},
        FailureCase{"Hangs", "exec sleep 30\n", QStringLiteral("1 秒内没有新的部署时间")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeployRunnerTest, AHungDeployerIsStopped)
{
    const QString pidFile = dir.path(QStringLiteral("pid"));
    run("echo $$ > \"$1/pid\"\nexec sleep 30\n");
    const pid_t pid = static_cast<pid_t>(TempDir::read(pidFile).trimmed().toLongLong());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::kill(pid, 0) != 0; }, 5000));
}

TEST_F(DeployRunnerTest, AMissingProgramFailsToStart)
{
    runner.start({dir.path(QStringLiteral("no-such-deployer")), {}}, dir.path(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 5000));
    EXPECT_TRUE(failure().startsWith(QStringLiteral("无法启动 no-such-deployer：")))
        << failure().toStdString();
    EXPECT_EQ(succeeded.count(), 0);
    EXPECT_FALSE(runner.isRunning());
}

} // namespace
