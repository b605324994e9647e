#include "rime/deploy_runner.h"

#include "rime/rime_user_state.h"

#include <QFileInfo>
#include <QProcess>

#ifdef TOVALUNE_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#endif

namespace tovalune::rime {

namespace {

constexpr int kPollIntervalMs = 200;

} // namespace

DeployRunner::DeployRunner(QObject* parent)
    : QObject(parent)
{
    m_pollTimer.setInterval(kPollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &DeployRunner::poll);
}

DeployRunner::~DeployRunner()
{
    // A deployer still running when the window closes is stopped here rather than by
    // QProcess's destructor, which warns about it.
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

void DeployRunner::start(const DeployCommand& command, const QString& userFolder)
{
    if (m_running)
        return;
    m_running = true;
    m_command = command;
    m_userFolder = userFolder;
    m_oldBuildTime = peekLastBuildTime(userFolder);
    m_startTime = QDateTime::currentDateTime();
    m_deadline = QDeadlineTimer(m_timeLimit);

    if (command.busCall) {
        m_pollTimer.start();
        callBus(*command.busCall);
        return;
    }
    m_process = new QProcess(this);
    connect(m_process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) {
                onFinished(exitCode, static_cast<int>(status));
            });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onStartFailed();
    });
    m_pollTimer.start();
    m_process->start(command.program, command.arguments);
}

void DeployRunner::callBus(const BusCall& call)
{
    m_busService = call.service;
#ifdef TOVALUNE_HAVE_DBUS
    // Without a bus the call fails at once, with the reason, through the watcher below.
    const QDBusConnection bus =
        m_busAddress.isEmpty()
            ? QDBusConnection::sessionBus()
            : QDBusConnection::connectToBus(m_busAddress,
                                            QStringLiteral("tovalune-deploy ") + m_busAddress);
    QDBusMessage message =
        QDBusMessage::createMethodCall(call.service, call.path, call.interface, call.method);
    QVariantList arguments;
    for (const BusArgument& argument : call.arguments) {
        arguments.append(argument.asVariant ? QVariant::fromValue(QDBusVariant(argument.text))
                                            : QVariant(argument.text));
    }
    message.setArguments(arguments);
    // The bus's own reply timeout, as dbus-send had: a front end that never answers
    // fails with NoReply, or the time limit comes first.
    m_busReply = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    connect(m_busReply, &QDBusPendingCallWatcher::finished, this, &DeployRunner::onBusReplied);
#else
    // Signalled from the event loop, as every other outcome is.
    QTimer::singleShot(0, this, [this] {
        const QString reason =
            QStringLiteral("此版本不能使用 D-Bus，无法请求 %1 部署").arg(m_busService);
        finish();
        Q_EMIT failed(reason);
    });
#endif
}

void DeployRunner::onBusReplied()
{
#ifdef TOVALUNE_HAVE_DBUS
    if (!m_running || m_busReply == nullptr)
        return;
    const QDBusError error = m_busReply->error();
    if (error.isValid()) {
        // What went wrong in words first, as for a program; the bus's error after it, in
        // the form dbus-send printed it.
        const QString reason = QStringLiteral("前端没有接受部署请求（D-Bus %1）：Error %2: %3")
                                   .arg(m_busService, error.name(), error.message());
        finish();
        Q_EMIT failed(reason);
        return;
    }
    m_busReply->deleteLater();
    m_busReply = nullptr;
    // The call went through; the front end deploys on its own.
    poll();
#endif
}

QString DeployRunner::programName() const
{
    return QFileInfo(m_command.program).fileName();
}

void DeployRunner::onStartFailed()
{
    // Qt's own text is English: a reason in Chinese first, Qt's after it.
    const QString why = m_process->error() == QProcess::FailedToStart
                            ? QStringLiteral("找不到这个程序，或没有权限运行它")
                            : QStringLiteral("启动时出错");
    const QString reason = QStringLiteral("无法启动 %1：%2（%3）")
                               .arg(programName(), why, m_process->errorString());
    finish();
    Q_EMIT failed(reason);
}

void DeployRunner::onFinished(int exitCode, int exitStatus)
{
    if (!m_running)
        return;
    if (exitStatus == QProcess::CrashExit) {
        const QString reason = QStringLiteral("%1 异常退出").arg(programName());
        finish();
        Q_EMIT failed(reason);
        return;
    }
    if (exitCode != 0) {
        const QString errors = QString::fromLocal8Bit(m_process->readAllStandardError()).trimmed();
        // The first line, without the carriage return a Windows program ends it with.
        const QString detail = errors.section(u'\n', 0, 0).trimmed();
        // What went wrong in words first; the front end's own message, often a raw D-Bus
        // error, after it.
        const QString what = QStringLiteral("前端没有接受部署请求（%1 退出码 %2）")
                                 .arg(programName(), QString::number(exitCode));
        const QString reason = detail.isEmpty() ? what : QStringLiteral("%1：%2").arg(what, detail);
        finish();
        Q_EMIT failed(reason);
        return;
    }
    // The call went through; the front end deploys on its own and writes the build
    // time when it is done.
    poll();
}

std::optional<QDateTime> DeployRunner::newBuildTime() const
{
    const std::optional<qint64> seconds = peekLastBuildTime(m_userFolder);
    // Rime writes the time when the deployment ends, so one that this call caused is never
    // older than the call.
    if (!seconds || *seconds < m_startTime.toSecsSinceEpoch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromSecsSinceEpoch(*seconds);
    if (seconds != m_oldBuildTime)
        return time;
    // The build time counts seconds: a deployment within the second of the one before
    // writes the same value, and only the file's own time tells them apart.
    if (QFileInfo(userStateFile(m_userFolder)).lastModified() >= m_startTime)
        return time;
    return std::nullopt;
}

void DeployRunner::poll()
{
    if (!m_running)
        return;
    if (const std::optional<QDateTime> built = newBuildTime()) {
        finish();
        Q_EMIT succeeded(*built);
        return;
    }
    if (m_deadline.hasExpired()) {
        const QString reason =
            QStringLiteral("%1 秒内没有新的部署时间")
                .arg(QString::number(
                    std::chrono::duration_cast<std::chrono::seconds>(m_timeLimit).count()));
        finish();
        Q_EMIT failed(reason);
    }
}

void DeployRunner::finish()
{
    m_running = false;
    m_pollTimer.stop();
#ifdef TOVALUNE_HAVE_DBUS
    if (m_busReply) {
        // A reply that comes later is not waited for.
        m_busReply->disconnect(this);
        m_busReply->deleteLater();
        m_busReply = nullptr;
    }
#endif
    if (!m_process)
        return;
    QProcess* process = m_process;
    m_process = nullptr;
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // A hung deployer is stopped; one that is still finishing after the build time
    // appeared is left to end by itself.
    if (m_deadline.hasExpired()) {
        process->kill();
        process->waitForFinished(1000);
        process->deleteLater();
        return;
    }
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
}

} // namespace tovalune::rime
