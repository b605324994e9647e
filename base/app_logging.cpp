#include "base/app_logging.h"

#include "base/app_paths.h"
#include "base/console_text.h"
#include "base/file_errors.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <cstring>
#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tovalune::logging {

Q_LOGGING_CATEGORY(lcTovalune, "tovalune", QtInfoMsg)

namespace {

struct LogState {
    QMutex mutex;
    std::unique_ptr<QFile> file;
    QtMessageHandler previousHandler = nullptr;
    bool installed = false;
    // Whether the last record failed to reach the file; said on the console once per run
    // of failures, not for every record.
    bool writeFailing = false;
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
            // The file is unbuffered: each record reaches the system whole in one write, so
            // a crash loses nothing that was logged, and a record the disk cannot take is
            // dropped rather than kept back to be written later in the middle of another.
            const QByteArray line = record.toUtf8() + "\r\n";
            // A write the system cut short is tried again for the rest, which then either
            // completes the record or fails with the system's reason.
            qsizetype done = 0;
            while (done < line.size()) {
                const qint64 step = log.file->write(line.constData() + done, line.size() - done);
                if (step <= 0)
                    break;
                done += static_cast<qsizetype>(step);
            }
            const bool written = done == line.size();
            if (!written && !log.writeFailing)
                writeToStderr(QStringLiteral("无法写入日志文件：%1\n")
                                  .arg(describeFileError(*log.file, FileOperation::Write)));
            log.writeFailing = !written;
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

// The log holds phrase texts, which may be passwords or account numbers: a new log
// file is for the user alone; an existing file keeps its permissions.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString consoleOnly(const QString& reason)
{
    return reason + QStringLiteral("，日志只写到控制台");
}

// Opens the day's log for appending. A symbolic link at its name is never followed (one
// planted in a shared working folder would have the phrase texts appended to whatever
// it points at), and only a regular file is written. Returns nothing and sets `problem`
// when the file cannot be used.
std::unique_ptr<QFile> openLogFile(const QString& path, QString& problem)
{
    auto file = std::make_unique<QFile>(path);
#ifdef Q_OS_UNIX
    // O_NONBLOCK: a FIFO planted at the name would otherwise hold start-up until some
    // process reads it.
    const int descriptor = ::open(
        QFile::encodeName(path).constData(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        const int error = errno;
        problem = consoleOnly(
            QFileInfo(path).isSymLink()
                ? QStringLiteral("日志文件 %1 是符号链接，不写入它").arg(paths::shown(path))
                : QStringLiteral("无法打开日志文件 %1：%2")
                      .arg(paths::shown(path), describeSystemError(error, FileOperation::Write)));
        return nullptr;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        problem = consoleOnly(
            QStringLiteral("日志文件 %1 不是普通文件，不写入它").arg(paths::shown(path)));
        return nullptr;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    if (!file->open(descriptor, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        problem = consoleOnly(
            QStringLiteral("无法打开日志文件 %1：%2")
                .arg(paths::shown(path), describeFileError(*file, FileOperation::Write)));
        return nullptr;
    }
#else
    // Windows opens through links and junctions: refuse them by the path's attributes.
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction()) {
        problem =
            consoleOnly(QStringLiteral("日志文件 %1 是符号链接，不写入它").arg(paths::shown(path)));
        return nullptr;
    }
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, kOwnerOnly)) {
        problem = consoleOnly(
            QStringLiteral("无法打开日志文件 %1：%2")
                .arg(paths::shown(path), describeFileError(*file, FileOperation::Write)));
        return nullptr;
    }
#endif
    return file;
}

} // namespace

QString formatRecord(const QDateTime& time, Level level, const QString& message)
{
    // QDateTime keeps whole milliseconds, so "zzz" is already truncated.
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz")) + QStringLiteral(" - ") +
           levelName(level) + QStringLiteral(" - ") + message;
}

QString setup(const QString& logFolder, const QDate& today)
{
    shutdown();
    LogState& log = state();
    // A log that reaches the file-size limit must not end the program with the user's
    // unsaved work.
    reportFileSizeLimitAsError();

    const QString logDirectory = QDir::cleanPath(QDir().absoluteFilePath(logFolder));
    const QString filePath = logDirectory + QStringLiteral("/tovalune_") +
                             today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");

    QString problem;
    // The folder above is the working directory or the user's data folder, which may not
    // exist yet; only the log folder itself is made private.
    if (!QFileInfo::exists(logDirectory) &&
        (!QDir().mkpath(QFileInfo(logDirectory).absolutePath()) ||
         !QDir().mkdir(logDirectory, kOwnerOnly | QFileDevice::ExeOwner))) {
        problem =
            consoleOnly(QStringLiteral("无法创建日志文件夹 %1").arg(paths::shown(logDirectory)));
    } else if (std::unique_ptr<QFile> file = openLogFile(filePath, problem)) {
        const QMutexLocker locker(&log.mutex);
        log.file = std::move(file);
        log.writeFailing = false;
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
