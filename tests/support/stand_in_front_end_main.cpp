// A stand-in for a Rime front end's deploy call (ibus, WeaselDeployer, Squirrel) that
// runs on every system the tests run on. The test copies it under the name it needs and
// writes its steps beside the copy, in "<name>.steps" (see stand_in_front_end.h).

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

// What a finished deployment leaves in the user folder, written in place as Rime does.
bool writeBuildTime(const QString& userFolder, qint64 seconds)
{
    // The selected schema is fixed to wubi86, so a deploy step also replaces any other choice that
    // a test put into user.yaml.
    QFile file(userFolder + QStringLiteral("/user.yaml"));
    const QByteArray yaml = "var:\n  last_build_time: " + QByteArray::number(seconds) +
                            "\n  previously_selected_schema: wubi86\n";
    // Truncating drops all that the file held before, leaving just the two keys under var.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(yaml) != yaml.size()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file.fileName()),
                     qPrintable(file.errorString()));
        return false;
    }
    return true;
}

// Waits without a time limit, discards the program's standard output and passes its error output
// through. A program that cannot start or that crashes gives 126, so the caller sees a failure in
// both cases.
int runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return 126;
    return process.exitCode();
}

// A step that is not an array gives an empty list, and a field that is not a string gives an empty
// string. Numbers must therefore be stored as text, as StandInFrontEnd does with QString::number.
QStringList fieldsOf(const QJsonValue& step)
{
    QStringList fields;
    const QJsonArray array = step.toArray();
    for (const QJsonValue& field : array)
        fields.append(field.toString());
    return fields;
}

// Where a copy that goes on after its caller has returned starts.
const QString kContinueAt = QStringLiteral("--stand-in-continue-at");

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QFileInfo self(QCoreApplication::applicationFilePath());
    // completeBaseName drops just the last suffix, so both "ibus" and "ibus.exe" look for
    // "ibus.steps" in their own folder.
    QFile file(self.absolutePath() + u'/' + self.completeBaseName() + QStringLiteral(".steps"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "stand-in front end: %s\n", qPrintable(file.errorString()));
        return 125;
    }
    const QJsonArray steps = QJsonDocument::fromJson(file.readAll()).array();
    const QStringList arguments = QCoreApplication::arguments();
    qsizetype first = 0;
    // Any other arguments are those of the front end's real call; they are ignored and the steps
    // start at 0.
    if (arguments.size() == 3 && arguments.at(1) == kContinueAt)
        first = arguments.at(2).toLongLong();

    for (qsizetype index = first; index < steps.size(); ++index) {
        const QStringList fields = fieldsOf(steps.at(index));
        const QString step = fields.value(0);
        if (step == u"wait") {
            QThread::msleep(fields.value(1).toULong());
        } else if (step == u"deploy") {
            const qint64 seconds =
                fields.size() > 2 ? fields.at(2).toLongLong() : QDateTime::currentSecsSinceEpoch();
            if (!writeBuildTime(fields.value(1), seconds))
                return 124;
        } else if (step == u"fail") {
            // The run ends here whatever the code is, so steps listed after this one are not
            // taken, even with an exit code of 0.
            if (!fields.value(2).isEmpty())
                std::fprintf(stderr, "%s\n", fields.value(2).toUtf8().constData());
            return fields.value(1).toInt();
        } else if (step == u"run") {
            if (const int code = runProgram(fields.value(1), fields.mid(2)); code != 0)
                return code;
        } else if (step == u"detach") {
            // The copy has the same path and so reads the same steps file. It starts one step
            // further on: a detach at index 1 passes "2". Passing the index itself would make each
            // copy detach again without end. This process returns at once, so the exit code of the
            // later steps does not reach the first caller.
            const bool started = QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                                         {kContinueAt, QString::number(index + 1)});
            return started ? 0 : 123;
        } else if (step == u"write-pid") {
            QFile pid(fields.value(1));
            if (!pid.open(QIODevice::WriteOnly))
                return 124;
            // After a detach step this is the id of the detached copy, not of the process the
            // caller started. The file is closed at the end of this branch, before the next step
            // begins.
            pid.write(QByteArray::number(QCoreApplication::applicationPid()));
        } else if (step == u"crash") {
            std::abort();
        } else {
            std::fprintf(stderr, "stand-in front end: unknown step %s\n", qPrintable(step));
            return 125;
        }
    }
    return 0;
}
