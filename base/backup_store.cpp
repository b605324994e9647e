#include "base/backup_store.h"

#include "base/atomic_file.h"
#include "base/failure.h"
#include "base/file_errors.h"
#include "base/private_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tovalune {

namespace {

// Sortable and valid on every platform: no colons.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz");

// A copy's name: its time, a counter when two copies fall in one millisecond, and the
// original's extension so that the copy opens like the original.
struct CopyName {
    QDateTime time;
    int counter = 0;
};

std::optional<CopyName> parseCopyName(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d-\\d{3})(?:_(\\d+))?(?:\\.[^.]*)?$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(match.captured(1), kTimeFormat);
    if (!time.isValid())
        return std::nullopt;
    return CopyName{time, match.captured(2).isEmpty() ? 0 : match.captured(2).toInt()};
}

std::filesystem::path nativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Two names of one file (a copy linked by a write that was then cut off) hold one content.
bool isSameFile(const QString& a, const QString& b)
{
    std::error_code error;
    return std::filesystem::equivalent(nativePath(a), nativePath(b), error) && !error;
}

// Whether two files hold the same bytes, read side by side in pieces: files of one size
// that differ are mostly told apart long before their ends.
bool haveSameContent(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) ||
        first.size() != second.size())
        return false;
    constexpr qint64 kPiece = qint64(1) << 20;
    QByteArray left(kPiece, Qt::Uninitialized);
    QByteArray right(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 got = first.read(left.data(), kPiece);
        if (got < 0 || second.read(right.data(), kPiece) != got)
            return false;
        if (got == 0)
            return true;
        if (std::memcmp(left.constData(), right.constData(), static_cast<std::size_t>(got)) != 0)
            return false;
    }
}

// Whether the file at `target` may become its own copy under a second name: a regular
// file of this user's with no other name. Another name would be a person's link, whose
// changes would change the copy, and permissions set on the copy would reach it.
bool mayBecomeItsCopy(const QString& target)
{
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::lstat(QFile::encodeName(target).constData(), &status) != 0)
        return false;
    return S_ISREG(status.st_mode) && status.st_nlink == 1 && status.st_uid == ::geteuid();
#else
    std::error_code error;
    const std::filesystem::path native = nativePath(target);
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(native, error)) &&
           !error && std::filesystem::hard_link_count(native, error) == 1 && !error;
#endif
}

// Gives `target` the name `copy` as well; false where the system cannot (another volume,
// a file system without links, a link that exists).
bool linkAsCopy(const QString& target, const QString& copy)
{
    std::error_code error;
    std::filesystem::create_hard_link(nativePath(target), nativePath(copy), error);
    return !error;
}

// The copy holds what the file holds (phrase texts may be passwords): for the user alone,
// whatever the original's permissions.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

BackupStore::BackupStore(QString rootFolder, int keepCount)
    : m_rootFolder(std::move(rootFolder))
    , m_keepCount(std::max(0, keepCount))
{
}

QString BackupStore::folderFor(const QString& path) const
{
    const QFileInfo info(path);
    const QByteArray pathHash =
        QCryptographicHash::hash(info.absoluteFilePath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(8);
    return QDir(m_rootFolder)
        .filePath(QStringLiteral("%1-%2").arg(info.fileName(), QString::fromLatin1(pathHash)));
}

std::optional<QString> BackupStore::newestIfSame(const QString& path, const QString& target) const
{
    const QList<BackupEntry> existing = list(path);
    if (existing.isEmpty())
        return std::nullopt;
    const QString& newest = existing.constFirst().path;
    if (QFileInfo(newest).size() != QFileInfo(target).size())
        return std::nullopt;
    // An unreadable copy is no copy: a new one is taken.
    if (isSameFile(newest, target) || haveSameContent(newest, target))
        return newest;
    return std::nullopt;
}

QString BackupStore::newCopyPath(const QString& path) const
{
    const QString folder = folderFor(path);
    makePrivateFolder(m_rootFolder, QStringLiteral("备份文件夹"));
    makePrivateFolder(folder, QStringLiteral("备份文件夹"));
    const QString suffix = QFileInfo(path).suffix();
    const QString stem = QDateTime::currentDateTime().toString(kTimeFormat);
    const auto nameFor = [&](int counter) {
        QString name =
            counter == 0 ? stem : QStringLiteral("%1_%2").arg(stem, QString::number(counter));
        if (!suffix.isEmpty())
            name += u'.' + suffix;
        return QDir(folder).filePath(name);
    };
    int counter = 0;
    while (QFileInfo::exists(nameFor(counter)))
        ++counter;
    return nameFor(counter);
}

std::optional<QString> BackupStore::backupBeforeWrite(const QString& path) const
{
    if (m_keepCount == 0 || !QFileInfo(path).isFile())
        return std::nullopt;
    if (std::optional<QString> newest = newestIfSame(path, path))
        return newest;
    const QByteArray content = readWholeFile(path);
    const QString copy = newCopyPath(path);
    writeFileAtomically(copy, content, NewFileAccess::OwnerOnly);
    dropOldest(path);
    return copy;
}

BackedUpWrite BackupStore::replaceWithBackup(const QString& path,
                                             std::span<const QByteArrayView> pieces,
                                             NewFileAccess access) const
{
    BackedUpWrite result;
    if (m_keepCount == 0) {
        result.write = writeFileAtomically(path, pieces, access);
        return result;
    }
    // The copy that this write added, and whether it is the replaced file under a second
    // name, which gets the copies' permissions once the file has its new content.
    std::optional<QString> added;
    std::optional<QString> tighten;
    detail::AtomicWriteSteps steps;
    steps.beforeReplace = [&](const QString& target) {
        try {
            if (!QFileInfo(target).isFile())
                return;
            if (std::optional<QString> newest = newestIfSame(path, target)) {
                // Left by a write cut off after its link: the file's other name is that copy.
                if (isSameFile(*newest, target))
                    tighten = newest;
                result.backup = std::move(newest);
                return;
            }
            const QString copy = newCopyPath(path);
            if (mayBecomeItsCopy(target) && linkAsCopy(target, copy)) {
                // The copy's name must be on disk before the rename takes the file's name
                // away from the old content.
                detail::syncFolder(QFileInfo(copy).absolutePath());
                tighten = copy;
            } else {
                writeFileAtomically(copy, readWholeFile(target), NewFileAccess::OwnerOnly);
            }
            added = copy;
            result.backup = copy;
        } catch (const std::exception& failure) {
            result.backupFailure = describeFailure(failure);
        }
    };
    steps.replaced = [&] {
        if (tighten)
            QFile::setPermissions(*tighten, kOwnerOnly);
        if (added)
            dropOldest(path);
    };
    steps.notReplaced = [&] {
        // The file keeps its content and its one name: a copy that is the file itself
        // would change with it.
        if (added && tighten == added)
            QFile::remove(*added);
        else if (added)
            dropOldest(path);
    };
    result.write = detail::writeFileAtomically(path, pieces, access, steps);
    return result;
}

QList<BackupEntry> BackupStore::list(const QString& path) const
{
    struct Found {
        BackupEntry entry;
        int counter;
    };
    std::vector<Found> found;
    const QDir folder(folderFor(path));
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files)) {
        if (const auto name = parseCopyName(info.fileName()))
            found.push_back({{info.absoluteFilePath(), name->time}, name->counter});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.entry.time != b.entry.time)
            return a.entry.time > b.entry.time;
        return a.counter > b.counter;
    });
    QList<BackupEntry> entries;
    entries.reserve(static_cast<qsizetype>(found.size()));
    for (Found& each : found)
        entries.append(std::move(each.entry));
    return entries;
}

void BackupStore::dropOldest(const QString& path) const
{
    const QList<BackupEntry> entries = list(path);
    // A copy that cannot be removed stays; the next backup tries again.
    for (qsizetype i = m_keepCount; i < entries.size(); ++i)
        QFile::remove(entries[i].path);
}

} // namespace tovalune
