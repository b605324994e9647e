#include "base/atomic_file.h"

#include "base/app_logging.h"
#include "base/failure.h"
#include "base/large_buffer.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

bool isLowerAscii(QChar c)
{
    return c >= u'a' && c <= u'z';
}

bool isUpperAscii(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool isAsciiLetter(QChar c)
{
    return isLowerAscii(c) || isUpperAscii(c);
}

#ifdef Q_OS_UNIX

// Qt draws the case of each letter at random; six letters in lower case, in upper case,
// or a capital and five lower-case ones ("backup", "BACKUP", "Backup") are far more
// likely a copy the user named. Such a leftover (one in 21) is kept.
bool looksNamedByAPerson(QStringView letters)
{
    return std::all_of(letters.begin(), letters.end(), isLowerAscii) ||
           std::all_of(letters.begin(), letters.end(), isUpperAscii) ||
           (isUpperAscii(letters.front()) &&
            std::all_of(letters.begin() + 1, letters.end(), isLowerAscii));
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

// A process killed after QSaveFile has linked its finished copy under the temporary name
// and before the rename leaves that copy for good; each can be as large as the table.
void removeInterruptedWriteLeftovers(const QString& target)
{
    const QFileInfo info(target);
    const QString fileName = info.fileName();
    // Where six 'X' in the name itself are the placeholder, names of every kind fit the
    // template ("XXXXXX.txt" fits "phrase.txt"): nothing is removed there.
    const TemporaryNameTemplate name = temporaryNameTemplate(fileName);
    if (name.prefix != fileName + u'.')
        return;
    QDirIterator entries(info.absolutePath(),
                         QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString candidate = entries.fileName();
        if (!isInterruptedWriteLeftover(fileName, candidate) ||
            looksNamedByAPerson(QStringView(candidate).sliced(name.prefix.size())) ||
            !isOwnPlainFile(path))
            continue;
        if (QFile::remove(path))
            logging::info(QStringLiteral("已删除上次保存中断时留下的副本：%1").arg(path));
        else
            logging::error(QStringLiteral("无法删除上次保存中断时留下的副本：%1").arg(path));
    }
}

// The rename is only durable once the folder holding the new name is on disk. A folder
// that cannot be synced (a file system without the call) keeps the save as it is.
void syncFolder(const QString& folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

#endif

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
        throw Failure(QStringLiteral("%1 是一个文件夹，不是文件").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(file.errorString());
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
        throw Failure(file.errorString());
    return bytes;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes, NewFileAccess access)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw Failure(QStringLiteral("%1 是一个文件夹，不是文件").arg(path));
    // Users keep their Rime folder in dotfile repositories: replace the link's target,
    // not the link.
    QString target = path;
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        target = resolved.isEmpty() ? info.symLinkTarget() : resolved;
    }

#ifdef Q_OS_UNIX
    removeInterruptedWriteLeftovers(target);
#endif
    const bool created = !QFileInfo::exists(target);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(file.errorString());
    // Set on the still unnamed copy, so the content is never readable by others.
    if (created && access == NewFileAccess::OwnerOnly &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString error = file.errorString();
        file.cancelWriting();
        throw Failure(error);
    }
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        throw Failure(error);
    }
    if (!file.commit())
        throw Failure(file.errorString());
#ifdef Q_OS_UNIX
    syncFolder(QFileInfo(target).absolutePath());
#endif
}

} // namespace tovalune
