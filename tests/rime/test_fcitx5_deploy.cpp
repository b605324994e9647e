// The deploy call for fcitx5, against the real fcitx5 with fcitx5-rime, on a private
// D-Bus session bus and X server, with every folder it writes in a temporary folder.

#include "rime/deploy_runner.h"
#include "rime/rime_install.h"
#include "rime/rime_user_state.h"
#include "support/fake_rime_platform.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

using namespace tovalune;
using tovalune::testing::FakeRimePlatform;
using tovalune::testing::PrivateSessionBus;
using tovalune::testing::TempDir;

namespace {

// Stops a helper process at the end of the test.
struct Helper {
    QProcess process;
    // terminate() asks the process to exit and leaves it three seconds. The kill() after that
    // needs its own wait, because a QProcess destroyed while its process still runs warns and
    // blocks.
    ~Helper()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000)) {
                process.kill();
                process.waitForFinished(1000);
            }
        }
    }
};

// Reads the first line a helper prints (the X display number, the bus address).
QString firstLine(QProcess& process)
{
    // Output can arrive in pieces, so it is gathered until a newline shows up. waitForReadyRead()
    // returns false after ten seconds without output or when the process ends; the loop then stops
    // and whatever came so far, perhaps nothing, is returned. Callers therefore check for an empty
    // result.
    QByteArray line;
    while (!line.contains('\n') && process.waitForReadyRead(10000))
        line += process.readAllStandardOutput();
    return QString::fromUtf8(line).section(u'\n', 0, 0).trimmed();
}

class Fcitx5Deploy : public ::testing::Test {
protected:
    // GTEST_SKIP and a failed ASSERT both return from here at once, and the test body is then not
    // run. TearDown() still is, so it must cope with an fcitx5 that was never started.
    void SetUp() override
    {
        for (const char* program : {"fcitx5", "Xvfb", "dbus-daemon", "dbus-send"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                GTEST_SKIP() << program << " is not installed";
        }
        if (!QFileInfo::exists(QStringLiteral("/usr/share/fcitx5/addon/rime.conf")))
            GTEST_SKIP() << "fcitx5-rime is not installed";

        home = dir.path(QStringLiteral("home"));
        userFolder = home + QStringLiteral("/.local/share/fcitx5/rime");
        QDir().mkpath(userFolder);
        QDir().mkpath(dir.path(QStringLiteral("run")));
        // The XDG base directory rules ask for a runtime folder that only its owner can enter.
        QFile::setPermissions(dir.path(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Wubi-86 alone keeps each deployment to about a second.
        dir.write(QStringLiteral("home/.local/share/fcitx5/rime/default.custom.yaml"),
                  "patch:\n  schema_list:\n    - schema: wubi86\n");

        // With -displayfd 1, Xvfb picks a free display number itself and prints it to standard
        // output, where firstLine() reads it. A printed 99 becomes DISPLAY=:99 below.
        xvfb.process.start(QStringLiteral("Xvfb"),
                           {QStringLiteral("-displayfd"), QStringLiteral("1"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                            QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("640x480x24")});
        const QString display = firstLine(xvfb.process);
        ASSERT_FALSE(display.isEmpty()) << "Xvfb gave no display";

        busAddress = bus.start(dir);
        ASSERT_FALSE(busAddress.isEmpty()) << "dbus-daemon gave no address";

        // These variables reach only the fcitx5 process; the test's own environment stays as it
        // was. That is why callFcitx5() and the runner are each given the bus address separately.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + display);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path(QStringLiteral("run")));
        // An inherited value would point fcitx5 at the compositor of the desktop the test is run
        // from.
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        fcitx5.process.setProcessEnvironment(environment);
        // Its log goes to a file of the test folder; a failure prints it.
        fcitx5.process.setStandardOutputFile(dir.path(QStringLiteral("fcitx5.log")));
        // Both channels share one file, so this one appends instead of truncating what the other
        // wrote.
        fcitx5.process.setStandardErrorFile(dir.path(QStringLiteral("fcitx5.log")),
                                            QIODevice::Append);
        fcitx5.process.start(
            QStringLiteral("fcitx5"),
            {QStringLiteral("--disable=wayland,waylandim,kimpanel,classicui,notificationitem,"
                            "xim,ibusfrontend,fcitx4frontend")});
        // The call fails until fcitx5 has taken its name on the bus, so it is repeated until it
        // gets an answer.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return callFcitx5(QStringLiteral("State"), {}); }, 15000));
        // fcitx5 starts its Rime engine on demand; reading its settings is a demand, and
        // the engine deploys the new user folder once.
        ASSERT_TRUE(callFcitx5(QStringLiteral("GetConfig"),
                               {QStringLiteral("string:fcitx://config/addon/rime")}));
        // The first build has to be over before the test starts. Otherwise its build time could
        // turn up later and pass for the result of the deploy call under test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rime::peekLastBuildTime(userFolder).has_value(); },
                                    30000));
    }

    // Runs before the members are destroyed, so the bus is still there to carry the Exit call. If
    // fcitx5 does not end within the three seconds, the destructor of its Helper stops it.
    void TearDown() override
    {
        if (HasFailure())
            std::fputs(TempDir::read(dir.path(QStringLiteral("fcitx5.log"))).constData(), stderr);
        // Asked to exit, fcitx5 ends quietly; a signal would make it print a backtrace.
        if (fcitx5.process.state() != QProcess::NotRunning &&
            callFcitx5(QStringLiteral("Exit"), {}))
            fcitx5.process.waitForFinished(3000);
    }

    bool callFcitx5(const QString& method, const QStringList& arguments)
    {
        QProcess call;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        call.setProcessEnvironment(environment);
        // --print-reply makes dbus-send wait for the answer and exit with an error code when the
        // call fails. Without it, a call to a service that is not there would look like a success.
        call.start(QStringLiteral("dbus-send"),
                   QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                               QStringLiteral("--dest=org.fcitx.Fcitx5"),
                               QStringLiteral("/controller"),
                               QStringLiteral("org.fcitx.Fcitx.Controller1.") + method} +
                       arguments);
        return call.waitForFinished(10000) && call.exitStatus() == QProcess::NormalExit &&
               call.exitCode() == 0;
    }

    // Members are destroyed in reverse order: fcitx5 goes first, then the bus and the X server it
    // uses, and the folder they write in last.
    TempDir dir;
    QString home;
    QString userFolder;
    QString busAddress;
    Helper xvfb;
    PrivateSessionBus bus;
    Helper fcitx5;
};

TEST_F(Fcitx5Deploy, TheDeployCallMakesANewBuild)
{
    const qint64 before = rime::peekLastBuildTime(userFolder).value_or(0);
    // Build times count seconds: the next one must be later to be told apart.
    QTest::qWait(1100);

    FakeRimePlatform platform;
    platform.home = home;
    platform.realFiles = true;
    const rime::RimeInstall install = rime::locateRime(platform);
    // Both checks matter for what follows: the runner must call the front end that was started
    // here and watch the folder that this one deploys.
    ASSERT_EQ(install.frontEnd, rime::FrontEnd::Fcitx5);
    ASSERT_EQ(install.userFolder, userFolder);

    rime::DeployRunner runner;
    runner.setTimeLimit(std::chrono::seconds(30));
    runner.setSessionBusAddress(busAddress);
    // The spies are attached before start(), so an outcome reported early is counted too.
    QSignalSpy succeeded(&runner, &rime::DeployRunner::succeeded);
    QSignalSpy failed(&runner, &rime::DeployRunner::failed);
    runner.start(rime::deployCommand(platform, install), install.userFolder);
    // The wait is longer than the runner's own limit of 30 seconds, so a deployment that never
    // ends arrives as a failed signal with its reason, not as a bare timeout here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return succeeded.count() + failed.count() > 0; }, 40000));

    ASSERT_EQ(succeeded.count(), 1)
        << (failed.isEmpty() ? std::string()
                             : failed.constFirst().constFirst().toString().toStdString());
    EXPECT_GT(rime::peekLastBuildTime(userFolder).value_or(0), before);
}

} // namespace
