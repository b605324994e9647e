#include "rime/deploy_runner.h"
#include "rime/rime_user_state.h"
#include "support/stand_in_front_end.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#endif

using namespace tovalune::rime;
using tovalune::testing::StandInFrontEnd;
using tovalune::testing::TempDir;

namespace {

class DeployRunnerTest : public ::testing::Test {
protected:
    DeployRunnerTest()
    {
        dir.write(QStringLiteral("user.yaml"), "var:\n  last_build_time: 1700000000\n");
        runner.setTimeLimit(std::chrono::milliseconds(1500));
    }

    // Runs a stand-in taking `steps` as the deploy call and waits for the outcome.
    void run(const StandInFrontEnd& steps)
    {
        const QString program = steps.install(dir, QStringLiteral("deployer"));
        runner.start({program, {dir.path(QString())}}, dir.path(QString()));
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
    run(StandInFrontEnd().deploys(dir.path(QString())));
    ASSERT_EQ(succeeded.count(), 1) << failure().toStdString();
    const QDateTime built = succeeded.constFirst().constFirst().toDateTime();
    EXPECT_EQ(built.toSecsSinceEpoch(), peekLastBuildTime(dir.path(QString())).value_or(0));
    EXPECT_NE(built.toSecsSinceEpoch(), 1700000000);
}

TEST_F(DeployRunnerTest, WaitsForAFrontEndThatDeploysAfterTheCallReturns)
{
    // The call returns at once; the build time appears a little later, as with fcitx5.
    // The stand-in goes on in a process of its own, which a busy machine may start late.
    runner.setTimeLimit(std::chrono::seconds(8));
    run(StandInFrontEnd().returnsAndGoesOn().waits(500).deploys(dir.path(QString())));
    ASSERT_EQ(succeeded.count(), 1) << failure().toStdString();
    EXPECT_EQ(succeeded.constFirst().constFirst().toDateTime().toSecsSinceEpoch(),
              peekLastBuildTime(dir.path(QString())).value_or(0));
}

TEST_F(DeployRunnerTest, AnOlderBuildTimeIsNotThisDeployment)
{
    // A user.yaml rewritten with a time from before the call (another program restoring
    // it, a half-written number) is not taken for the end of this deployment.
    run(StandInFrontEnd().deploys(dir.path(QString()), 1750000));
    EXPECT_EQ(failure(), QStringLiteral("1 秒内没有新的部署时间"));
}

TEST_F(DeployRunnerTest, ADeploymentInTheSameSecondAsTheLastCounts)
{
    // Start early in a second, so that the second does not change before the runner starts.
    while (QDateTime::currentMSecsSinceEpoch() % 1000 > 500)
        QTest::qWait(50);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    dir.write(QStringLiteral("user.yaml"),
              "var:\n  last_build_time: " + QByteArray::number(now) + "\n");
    // Let the file's own time fall before the start.
    QTest::qWait(20);
    run(StandInFrontEnd().deploys(dir.path(QString()), now));
    EXPECT_EQ(succeeded.count(), 1) << failure().toStdString();
}

struct FailureCase {
    const char* name;
    StandInFrontEnd frontEnd;
    QString reason; // {program} is the stand-in's file name
};

class DeployRunnerFails : public DeployRunnerTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DeployRunnerFails, SaysWhy)
{
    run(GetParam().frontEnd);
    EXPECT_EQ(failure(), QString(GetParam().reason)
                             .replace(QStringLiteral("{program}"),
                                      StandInFrontEnd::programName(QStringLiteral("deployer"))));
}

std::vector<FailureCase> failureCases()
{
    std::vector<FailureCase> cases{
        // Lines ended as a Windows program ends them.
        {"ExitsNonZero",
         StandInFrontEnd().fails(3, QStringLiteral("Error org.freedesktop.DBus.Error."
                                                   "ServiceUnknown: no owner\r\nsecond line")),
         QStringLiteral(
             "前端没有接受部署请求（{program} 退出码 3）：Error org.freedesktop.DBus.Error."
             "ServiceUnknown: no owner")},
        {"ExitsNonZeroSilently", StandInFrontEnd().fails(1, QString()),
         QStringLiteral("前端没有接受部署请求（{program} 退出码 1）")},
        {"NoNewBuildTime", StandInFrontEnd(), QStringLiteral("1 秒内没有新的部署时间")},
        {"Hangs", StandInFrontEnd().waits(30000), QStringLiteral("1 秒内没有新的部署时间")},
    };
#ifndef Q_OS_WIN
    // An abort is a crash on Linux; Windows reports it as exit code 3.
    cases.push_back({"Crashes", StandInFrontEnd().crashes(), QStringLiteral("{program} 异常退出")});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, DeployRunnerFails, ::testing::ValuesIn(failureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

bool processIsGone(qint64 pid)
{
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return true;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
#else
    return ::kill(static_cast<pid_t>(pid), 0) != 0;
#endif
}

TEST_F(DeployRunnerTest, AHungDeployerIsStopped)
{
    const QString pidFile = dir.path(QStringLiteral("pid"));
    run(StandInFrontEnd().writesItsProcessId(pidFile).waits(30000));
    const qint64 pid = TempDir::read(pidFile).trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return processIsGone(pid); }, 5000));
}

TEST_F(DeployRunnerTest, AMissingProgramFailsToStart)
{
    runner.start({dir.path(QStringLiteral("no-such-deployer")), {}}, dir.path(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 5000));
    EXPECT_TRUE(failure().startsWith(QStringLiteral("无法启动 no-such-deployer：找不到这个程序")))
        << failure().toStdString();
    EXPECT_EQ(succeeded.count(), 0);
    EXPECT_FALSE(runner.isRunning());
}

} // namespace
