#pragma once

#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <optional>

namespace tovalune::testing {

// The steps a stand-in front end takes when it is called to deploy, in order. The
// stand-in is a small program built with the tests, so the same steps run on Linux and
// on Windows.
class StandInFrontEnd {
public:
    StandInFrontEnd& waits(int milliseconds)
    {
        return add({QStringLiteral("wait"), QString::number(milliseconds)});
    }
    // Writes a build time into the user folder's user.yaml, as a finished deployment
    // does: the current time unless `seconds` is given.
    StandInFrontEnd& deploys(const QString& userFolder, std::optional<qint64> seconds = {})
    {
        QStringList step{QStringLiteral("deploy"), userFolder};
        if (seconds)
            step.append(QString::number(*seconds));
        return add(step);
    }
    // Writes `message` (unless empty) to its error output and ends with `exitCode`.
    StandInFrontEnd& fails(int exitCode, const QString& message)
    {
        return add({QStringLiteral("fail"), QString::number(exitCode), message});
    }
    // Runs a real program, and ends with its exit code if that is not 0.
    StandInFrontEnd& runs(const QString& program, const QStringList& arguments)
    {
        return add(QStringList{QStringLiteral("run"), program} + arguments);
    }
    // Returns at once and takes the steps after this one in a process of their own, as
    // a front end does that deploys after the call.
    StandInFrontEnd& returnsAndGoesOn() { return add({QStringLiteral("detach")}); }
    StandInFrontEnd& writesItsProcessId(const QString& file)
    {
        return add({QStringLiteral("write-pid"), file});
    }
    StandInFrontEnd& crashes() { return add({QStringLiteral("crash")}); }

    // The file name the stand-in has as `name` on this system ("ibus" on Linux,
    // "ibus.exe" on Windows).
    static QString programName(const QString& name)
    {
        const QString suffix = QFileInfo(QStringLiteral(TOVALUNE_STAND_IN_FRONT_END)).suffix();
        return suffix.isEmpty() ? name : name + u'.' + suffix;
    }

    // Puts a copy of the stand-in named `name` with these steps into `dir`'s "front-end"
    // folder and returns its path.
    QString install(const TempDir& dir, const QString& name) const
    {
        QDir().mkpath(dir.path(QStringLiteral("front-end")));
        const QString program = dir.path(QStringLiteral("front-end/") + programName(name));
        QFile::remove(program);
        const QString built = QCoreApplication::applicationDirPath() +
                              QStringLiteral("/" TOVALUNE_STAND_IN_FRONT_END);
        EXPECT_TRUE(QFile::copy(built, program)) << built.toStdString();
        dir.write(QStringLiteral("front-end/") + name + QStringLiteral(".steps"),
                  QJsonDocument(m_steps).toJson());
        return program;
    }

private:
    StandInFrontEnd& add(const QStringList& fields)
    {
        m_steps.append(QJsonArray::fromStringList(fields));
        return *this;
    }

    QJsonArray m_steps;
};

} // namespace tovalune::testing
