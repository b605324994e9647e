#include "base/app_logging.h"

#include "base/console_text.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <cstring>
#include <memory>

namespace tovalune::logging {

Q_LOGGING_CATEGORY(lcTovalune, "tovalune", QtInfoMsg)

namespace {

struct LogState {
    QMutex mutex;
    std::unique_ptr<QFile> file;
    QtMessageHandler previousHandler = nullptr;
    bool installed = false;
};

LogState& state()
{
    static LogState instance;
    return instance;
}

void writeToStderr(const QString& text)
{
    console::write(stderr, text);
}

bool isOurCategory(const QMessageLogContext& context)
{
    return context.category != nullptr &&
           std::strcmp(context.category, lcTovalune().categoryName()) == 0;
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogState& log = state();
    if (!isOurCategory(context)) {
        // Qt's own warnings keep going where they went before; they are not part of
        // the program's log.
        if (log.previousHandler != nullptr)
            log.previousHandler(type, context, message);
        return;
    }

    Level level = Level::Info;
    switch (type) {
    case QtDebugMsg:
        return;
    case QtInfoMsg:
        level = Level::Info;
        break;
    case QtWarningMsg:
        level = Level::Warning;
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        level = Level::Error;
        break;
    }

    const QString record = formatRecord(QDateTime::currentDateTime(), level, message);
    {
        const QMutexLocker locker(&log.mutex);
        if (log.file) {
            // Flushed record by record, so a crash loses nothing that was logged.
            log.file->write(record.toUtf8() + "\r\n");
            log.file->flush();
        }
        writeToStderr(record + u'\n');
    }
    // The default handler is what ends the program on a fatal record.
    if (type == QtFatalMsg && log.previousHandler != nullptr)
        log.previousHandler(type, context, message);
}

QString levelName(Level level)
{
    switch (level) {
    case Level::Info:
        return QStringLiteral("INFO");
    case Level::Warning:
        return QStringLiteral("WARNING");
    case Level::Error:
        return QStringLiteral("ERROR");
    }
    return {};
}

} // namespace

QString formatRecord(const QDateTime& time, Level level, const QString& message)
{
    // QDateTime keeps whole milliseconds, so "zzz" is already truncated.
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz")) + QStringLiteral(" - ") +
           levelName(level) + QStringLiteral(" - ") + message;
}

QString setup(const QDir& workingDirectory, const QDate& today)
{
    shutdown();
    LogState& log = state();

    const QString logDirectory = workingDirectory.absoluteFilePath(QStringLiteral("logs"));
    const QString filePath = logDirectory + QStringLiteral("/tovalune_") +
                             today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");

    // The log holds phrase texts, which may be passwords or account numbers: a new log
    // file and folder are for the user alone; an existing file keeps its permissions.
    constexpr QFileDevice::Permissions kOwnerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QString problem;
    if (!QFileInfo::exists(logDirectory) &&
        !QDir().mkdir(logDirectory, kOwnerOnly | QFileDevice::ExeOwner)) {
        problem = QStringLiteral("无法创建日志文件夹 %1，日志只写到控制台").arg(logDirectory);
    } else {
        auto file = std::make_unique<QFile>(filePath);
        if (file->open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly)) {
            const QMutexLocker locker(&log.mutex);
            log.file = std::move(file);
        } else {
            problem = QStringLiteral("无法打开日志文件 %1: %2，日志只写到控制台")
                          .arg(filePath, file->errorString());
        }
    }
    if (!problem.isEmpty())
        writeToStderr(problem + u'\n');

    log.previousHandler = qInstallMessageHandler(handleMessage);
    log.installed = true;

    info(QStringLiteral("程序启动"));
    return log.file ? filePath : QString();
}

void shutdown()
{
    LogState& log = state();
    if (log.installed) {
        qInstallMessageHandler(log.previousHandler);
        log.previousHandler = nullptr;
        log.installed = false;
    }
    const QMutexLocker locker(&log.mutex);
    if (log.file) {
        log.file->close();
        log.file.reset();
    }
}

void info(const QString& message)
{
    qCInfo(lcTovalune).noquote() << message;
}

void error(const QString& message)
{
    qCCritical(lcTovalune).noquote() << message;
}

} // namespace tovalune::logging
