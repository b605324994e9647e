/*
 * Checks and reads a file from another program, turning each refusal into a Failure with a
 * user-facing message. checkSourceFile judges by path alone, so its answer holds only for that
 * moment. readSourceFile therefore doesn't rely on an earlier check: on Unix it opens first and
 * examines the open descriptor, elsewhere it runs checkSourceFile itself before opening. It then
 * reads in pieces, applying the limit to the reported size and again to the bytes received.
 */
#include "base/source_file.h"

#include "base/app_paths.h"
#include "base/failure.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tovalune {

namespace {

// Bytes read between two looks at `keepGoing`.
constexpr qint64 kPieceBytes = qint64(1) << 20;

QString megabytes(qint64 bytes)
{
    return QLocale::system().toString(double(bytes) / (1 << 20), 'f', 1) + QStringLiteral(" MB");
}

QString tooLarge(qint64 size, qint64 limit)
{
    return QStringLiteral("文件有 %1，超过了合并导入能读的 %2；短语文件不会这么大")
        .arg(megabytes(size), megabytes(limit));
}

QString notARegularFile(const QString& path, const QString& kind)
{
    return QStringLiteral("%1 是%2，不是普通文件；合并导入只读普通文件")
        .arg(paths::shown(path), kind);
}

// Why a file could not be opened or read, in the user's words, the system's own text
// after it. Every reading error of a source goes through here.
QString readFailure(const QString& path, QFileDevice::FileError error, const QString& systemText)
{
    QString reason;
    switch (error) {
    case QFileDevice::OpenError:
        // OpenError covers both a missing and a forbidden file, so the path is looked up again to
        // choose the wording.
        reason = QFileInfo::exists(path) ? QStringLiteral("无法打开文件（可能没有读取权限）")
                                         : QStringLiteral("文件不存在");
        break;
    case QFileDevice::ReadError:
        reason = QStringLiteral("读取文件时出错");
        break;
    default:
        reason = QStringLiteral("无法读取文件");
        break;
    }
    return QStringLiteral("%1：%2（系统：%3）").arg(paths::shown(path), reason, systemText);
}

#ifdef Q_OS_UNIX
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("一个文件夹");
    if (S_ISFIFO(mode))
        return QStringLiteral("一个命名管道（FIFO）");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("一个设备文件");
    if (S_ISSOCK(mode))
        return QStringLiteral("一个套接字");
    return QStringLiteral("一个特殊文件");
}

// errno as the file error Qt would have given for it.
QFileDevice::FileError openErrorOf(int error)
{
    // These three become OpenError so that readFailure can tell missing from forbidden; other
    // codes, such as EMFILE, get its reading-error text.
    return error == ENOENT || error == EACCES || error == EPERM ? QFileDevice::OpenError
                                                                : QFileDevice::ReadError;
}
#endif

} // namespace

void checkSourceFile(const QString& path, qint64 limit)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw Failure(readFailure(path, QFileDevice::OpenError, QStringLiteral("No such file")));
    if (info.isDir())
        throw Failure(notARegularFile(path, QStringLiteral("一个文件夹")));
#ifdef Q_OS_UNIX
    struct stat status {};
    // stat follows symbolic links, so a link is judged by its target.
    if (::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode))
        throw Failure(notARegularFile(path, kindOf(status.st_mode)));
#else
    if (!info.isFile())
        throw Failure(notARegularFile(path, QStringLiteral("一个特殊文件")));
#endif
    if (info.size() > limit)
        throw Failure(tooLarge(info.size(), limit));
    if (!info.isReadable())
        throw Failure(
            readFailure(path, QFileDevice::OpenError, QStringLiteral("Permission denied")));
}

std::optional<QByteArray> readSourceFile(const QString& path, qint64 limit,
                                         const std::function<bool()>& keepGoing)
{
    QFile file;
#ifdef Q_OS_UNIX
    // Opened without waiting: opening a pipe for reading would wait for its writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since building the message makes further calls that may overwrite errno.
        const int error = errno;
        throw Failure(readFailure(path, openErrorOf(error), qt_error_string(error)));
    }
    // fstat looks at the file already opened, so swapping the path afterwards cannot change what
    // was checked.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw Failure(notARegularFile(path, kindOf(status.st_mode)));
    }
    // Once this succeeds, `file` owns the descriptor and closes it on every way out, throws and
    // cancellation included; until then it must be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Failure(readFailure(path, file.error(), file.errorString()));
    }
#else
    checkSourceFile(path, limit);
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(readFailure(path, file.error(), file.errorString()));
#endif
    // Checked before reserve, so an oversized file costs no memory.
    const qint64 size = file.size();
    if (size > limit)
        throw Failure(tooLarge(size, limit));
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(size));
    // A file that grows while it is read stops at the limit all the same.
    while (true) {
        // Asked before each piece, the first included; an empty function never stops the read.
        if (keepGoing && !keepGoing())
            return std::nullopt;
        // One byte more than allowed is requested, so growth shows. With a limit of 67108864 and
        // that many bytes held, room is 1: getting a byte means too large, getting none means the
        // file fits exactly.
        const qint64 room = limit + 1 - bytes.size();
        const QByteArray piece = file.read(std::min(kPieceBytes, room));
        // Must precede the empty test: read returns an empty array both on failure and at the end,
        // and a failure would pass for a complete file.
        if (file.error() != QFileDevice::NoError)
            throw Failure(readFailure(path, QFileDevice::ReadError, file.errorString()));
        if (piece.isEmpty())
            break;
        bytes += piece;
        if (bytes.size() > limit)
            throw Failure(tooLarge(bytes.size(), limit));
    }
    return bytes;
}

} // namespace tovalune
