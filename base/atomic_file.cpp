#include "base/atomic_file.h"

#include "base/app_logging.h"
#include "base/app_paths.h"
#include "base/failure.h"
#include "base/file_errors.h"
#include "base/large_buffer.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
#define TOVALUNE_MARKS_OWN_COPIES 1
#include <sys/xattr.h>
#endif

namespace tovalune {

namespace {

// Where QSaveFile's temporary name for a file named `fileName` holds its random letters:
// the name is prefix + `randomLength` letters + suffix.
struct TemporaryNameTemplate {
    QString prefix;
    qsizetype randomLength = 0;
    QString suffix;
};

TemporaryNameTemplate temporaryNameTemplate(const QString& fileName)
{
    constexpr qsizetype kShortestRun = 6;
    for (qsizetype end = fileName.size(); end > 0;) {
        qsizetype start = end;
        while (start > 0 && fileName.at(start - 1) == u'X')
            --start;
        if (end - start >= kShortestRun)
            return {fileName.left(start), end - start, fileName.mid(end)};
        end = start == end ? end - 1 : start;
    }
    return {fileName + u'.', kShortestRun, QString()};
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

#ifdef Q_OS_UNIX

#ifdef TOVALUNE_MARKS_OWN_COPIES
// Linux keeps attributes a user may set in the "user." namespace; macOS names them by
// reverse domain.
#ifdef Q_OS_LINUX
constexpr char kUnfinishedSaveMark[] = "user.tovalune.unfinished-save";
#else
constexpr char kUnfinishedSaveMark[] = "org.tovalune.unfinished-save";
#endif

// The copy a write is about to rename over its file carries the writing process's id in
// an extended attribute: the copy keeps it under whatever name Qt links it, so a copy
// that a killed process left behind can be told from every file a person made. A file
// system without such attributes gets no mark, and its leftovers are never removed.
void markUnfinishedSave(int descriptor)
{
    const QByteArray writer = QByteArray::number(::getpid());
#ifdef Q_OS_LINUX
    ::fsetxattr(descriptor, kUnfinishedSaveMark, writer.constData(),
                static_cast<std::size_t>(writer.size()), 0);
#else
    ::fsetxattr(descriptor, kUnfinishedSaveMark, writer.constData(),
                static_cast<std::size_t>(writer.size()), 0, 0);
#endif
}

// The renamed file is finished: it keeps no mark, so that copies of it are never taken
// for a leftover.
void clearUnfinishedSaveMark(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
#ifdef Q_OS_LINUX
    ::removexattr(name.constData(), kUnfinishedSaveMark);
#else
    ::removexattr(name.constData(), kUnfinishedSaveMark, 0);
#endif
}

// The process that marked the file at `path` (not followed when it is a link), if any.
std::optional<pid_t> unfinishedSaveWriter(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    char value[32] = {};
#ifdef Q_OS_LINUX
    const ssize_t size = ::lgetxattr(name.constData(), kUnfinishedSaveMark, value, sizeof value);
#else
    const ssize_t size =
        ::getxattr(name.constData(), kUnfinishedSaveMark, value, sizeof value, 0, XATTR_NOFOLLOW);
#endif
    if (size <= 0)
        return std::nullopt;
    bool ok = false;
    const qlonglong writer = QByteArray(value, static_cast<qsizetype>(size)).toLongLong(&ok);
    if (!ok || writer <= 0)
        return std::nullopt;
    return static_cast<pid_t>(writer);
}

// A copy whose writer still runs may be a save of another window that is about to
// rename it. This process writes one file at a time, so its own marks are finished.
bool isSaving(pid_t writer)
{
    if (writer == ::getpid())
        return false;
    return ::kill(writer, 0) == 0 || errno == EPERM;
}

// Only what this user's own program can have left: a regular file (not a link, a folder
// or a device) that belongs to the user and has no other name.
bool isOwnPlainFile(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_nlink == 1;
}
#endif

// A process killed after QSaveFile has linked its finished copy under the temporary name
// and before the rename leaves that copy for good; each can be as large as the table.
// Only copies that carry this program's mark of an unfinished save, from a process that
// has ended, are removed: a person's own "custom_phrase.txt.myCopy" has the same shape
// of name but never the mark.
QStringList removeInterruptedWriteLeftovers(const QString& target)
{
    QStringList removed;
#ifdef TOVALUNE_MARKS_OWN_COPIES
    const QFileInfo info(target);
    const QString fileName = info.fileName();
    QDirIterator entries(info.absolutePath(),
                         QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (!isInterruptedWriteLeftover(fileName, entries.fileName()) || !isOwnPlainFile(path))
            continue;
        const std::optional<pid_t> writer = unfinishedSaveWriter(path);
        if (!writer || isSaving(*writer))
            continue;
        if (QFile::remove(path)) {
            logging::info(
                QStringLiteral("已删除上次保存中断时留下的副本：%1").arg(paths::shown(path)));
            removed.append(path);
        } else {
            logging::error(
                QStringLiteral("无法删除上次保存中断时留下的副本：%1").arg(paths::shown(path)));
        }
    }
#else
    Q_UNUSED(target);
#endif
    return removed;
}

// Systems that cannot sync a file of some kind say so with one of these; what was
// written stands.
bool isSyncUnsupported(int error)
{
    return error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

#endif

// QSaveFile refuses an existing file it may not write with a sentence of its own, in
// English and without the system's reason: ask the system first.
void refuseUnwritableFile(const QString& target)
{
#ifdef Q_OS_UNIX
    if (::access(QFile::encodeName(target).constData(), W_OK) != 0 && errno != ENOENT)
        throw Failure(describeSystemError(errno, FileOperation::Write));
#else
    if (!QFileInfo(target).isWritable())
        throw Failure(describeSystemError(EACCES, FileOperation::Write));
#endif
}

} // namespace

bool isInterruptedWriteLeftover(const QString& fileName, const QString& candidateName)
{
    const TemporaryNameTemplate name = temporaryNameTemplate(fileName);
    if (candidateName == fileName ||
        candidateName.size() != name.prefix.size() + name.randomLength + name.suffix.size() ||
        !candidateName.startsWith(name.prefix) || !candidateName.endsWith(name.suffix))
        return false;
    const QStringView random =
        QStringView(candidateName).sliced(name.prefix.size(), name.randomLength);
    return std::all_of(random.begin(), random.end(), isAsciiLetter);
}

QByteArray readWholeFile(const QString& path)
{
    if (QFileInfo(path).isDir())
        throw Failure(QStringLiteral("%1 是一个文件夹，不是文件").arg(paths::shown(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(describeFileError(file, FileOperation::Read));
    // Read into a buffer of the file's size, advised for large pages before the system
    // fills it: a phrase table of a million lines is then scanned and looked up without
    // a page fault or translation miss every 4 KiB. Whatever the size did not announce
    // (a file that grew, a device) is read after it, and so is all of a file too large
    // for any phrase table, with Qt's own size checks.
    constexpr qint64 kPresizedLimit = qint64(1) << 30;
    QByteArray bytes;
    const qint64 announced = file.size();
    if (announced > 0 && announced <= kPresizedLimit) {
        bytes.resize(static_cast<qsizetype>(announced));
        detail::preferLargePages(bytes.data(), static_cast<std::size_t>(bytes.size()));
        qsizetype filled = 0;
        while (filled < bytes.size()) {
            const qint64 got = file.read(bytes.data() + filled, bytes.size() - filled);
            if (got <= 0)
                break;
            filled += static_cast<qsizetype>(got);
        }
        bytes.truncate(filled);
    }
    if (file.error() == QFileDevice::NoError)
        bytes += file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(describeFileError(file, FileOperation::Read));
    return bytes;
}

// The rename is only durable once the folder holding the new name is on disk. A folder
// that cannot be synced (a file system without the call) keeps the save as it is.
void detail::syncFolder(const QString& folder)
{
#ifdef Q_OS_UNIX
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
#else
    Q_UNUSED(folder);
#endif
}

AtomicWriteReport writeFileAtomically(const QString& path, const QByteArray& bytes,
                                      NewFileAccess access)
{
    const QByteArrayView whole(bytes);
    return detail::writeFileAtomically(path, std::span(&whole, 1), access, {});
}

AtomicWriteReport writeFileAtomically(const QString& path, std::span<const QByteArrayView> pieces,
                                      NewFileAccess access)
{
    return detail::writeFileAtomically(path, pieces, access, {});
}

AtomicWriteReport detail::writeFileAtomically(const QString& path,
                                              std::span<const QByteArrayView> pieces,
                                              NewFileAccess access, const AtomicWriteSteps& steps)
{
    AtomicWriteReport report;
    const QFileInfo info(path);
    if (info.isDir())
        throw Failure(QStringLiteral("%1 是一个文件夹，不是文件").arg(paths::shown(path)));
    // Users keep their Rime folder in dotfile repositories: replace the link's target,
    // not the link.
    QString target = path;
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        target = resolved.isEmpty() ? info.symLinkTarget() : resolved;
    }

#ifdef Q_OS_UNIX
    report.removedLeftovers = removeInterruptedWriteLeftovers(target);
#endif
    const bool created = !QFileInfo::exists(target);
    if (!created)
        refuseUnwritableFile(target);
    reportFileSizeLimitAsError();
    // Unbuffered, every write reaches the system before it returns, so a full disk fails
    // the write itself. Buffered, Qt 6.4 keeps a write smaller than its 16 KiB buffer,
    // flushes it in commit() without looking at the result and renames the empty copy
    // over the file.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Failure(describeFileError(file, FileOperation::Write));
    const auto fail = [&file](const QString& reason) {
        file.cancelWriting();
        throw Failure(reason);
    };
    // Set on the still unnamed copy, so the content is never readable by others.
    if (created && access == NewFileAccess::OwnerOnly &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail(describeFileError(file, FileOperation::Write));
#ifdef TOVALUNE_MARKS_OWN_COPIES
    markUnfinishedSave(file.handle());
#endif
    // A write the system cut short (the disk filled up in the middle) is tried again for
    // the rest, which then fails with the system's reason.
    for (const QByteArrayView bytes : pieces) {
        for (qsizetype written = 0; written < bytes.size();) {
            const qint64 step = file.write(bytes.data() + written, bytes.size() - written);
            if (step <= 0)
                fail(describeFileError(file, FileOperation::Write));
            written += static_cast<qsizetype>(step);
        }
    }
#ifdef Q_OS_UNIX
    // QSaveFile syncs the copy before the rename but ignores the result: a copy the disk
    // could not take (a write error reported only now, a network disk that ran out of
    // space) would replace the file.
    if (::fsync(file.handle()) != 0 && !isSyncUnsupported(errno))
        fail(describeSystemError(errno, FileOperation::Write));
#endif
    if (steps.beforeReplace) {
        try {
            steps.beforeReplace(target);
        } catch (...) {
            file.cancelWriting();
            throw;
        }
    }
    if (!file.commit()) {
        if (steps.notReplaced)
            steps.notReplaced();
        throw Failure(describeFileError(file, FileOperation::Write));
    }
#ifdef TOVALUNE_MARKS_OWN_COPIES
    clearUnfinishedSaveMark(target);
#endif
    detail::syncFolder(QFileInfo(target).absolutePath());
    if (steps.replaced)
        steps.replaced();
    return report;
}

} // namespace tovalune
