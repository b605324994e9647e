#pragma once

#include "support/temp_dir.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace tovalune::testing {

// A D-Bus session bus of the test's own, started with dbus-daemon and stopped with the
// object. Its configuration has no service files, so nothing is started on demand with
// the real home folder.
class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    ~PrivateSessionBus()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(1000);
        }
    }

    // Starts the daemon with its configuration written into `dir`; the bus's address, or
    // an empty text when it gave none.
    QString start(const TempDir& dir)
    {
        const QString config = dir.write(QStringLiteral("bus.conf"), kConfig);
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        QByteArray line;
        while (!line.contains('\n') && m_daemon.waitForReadyRead(10000))
            line += m_daemon.readAllStandardOutput();
        m_address = QString::fromUtf8(line).section(u'\n', 0, 0).trimmed();
        return m_address;
    }

    const QString& address() const { return m_address; }

private:
    static constexpr const char* kConfig =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:tmpdir=/tmp</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n";

    QProcess m_daemon;
    QString m_address;
};

} // namespace tovalune::testing
