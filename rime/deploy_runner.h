#pragma once

// Asks Rime's front end to redeploy, by starting a program or by a call on the session
// bus, and waits, without blocking the event loop, until the user folder's user.yaml
// shows a new build time.

#include "rime/rime_install.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

class QDBusPendingCallWatcher;
class QProcess;

namespace tovalune::rime {

class DeployRunner : public QObject {
    Q_OBJECT
public:
    // A first deployment of many schemas takes a minute on a slow machine.
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{std::chrono::seconds(120)};

    explicit DeployRunner(QObject* parent = nullptr);
    ~DeployRunner() override;

    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    // The bus that bus calls go to; empty, the default: the user's session bus.
    void setSessionBusAddress(const QString& address) { m_busAddress = address; }
    bool isRunning() const { return m_running; }

    // Starts `command` (or makes its bus call) and watches `userFolder`. Ends with exactly one of
    // the signals; a start while running is ignored.
    void start(const DeployCommand& command, const QString& userFolder);

Q_SIGNALS:
    // The new build time, local.
    void succeeded(const QDateTime& buildTime);
    // Why it failed, the text after "部署失败：".
    void failed(const QString& reason);

private:
    void poll();
    void onFinished(int exitCode, int exitStatus);
    void onStartFailed();
    void callBus(const BusCall& call);
    void onBusReplied();
    void finish();
    std::optional<QDateTime> newBuildTime() const;
    QString programName() const;

    std::chrono::milliseconds m_timeLimit = kDefaultTimeLimit;
    bool m_running = false;
    DeployCommand m_command;
    QString m_userFolder;
    std::optional<qint64> m_oldBuildTime;
    QDateTime m_startTime;
    QDeadlineTimer m_deadline;
    QTimer m_pollTimer;
    QProcess* m_process = nullptr;
    QString m_busAddress;
    QString m_busService;
    QDBusPendingCallWatcher* m_busReply = nullptr;
};

} // namespace tovalune::rime
