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

std::optional<QString> BackupStore::backupBeforeWrite(const QString& path) const
{
    if (m_keepCount == 0 || !QFileInfo(path).isFile())
        return std::nullopt;
    const QByteArray content = readWholeFile(path);

    const QList<BackupEntry> existing = list(path);
    if (!existing.isEmpty()) {
        const QString& newest = existing.constFirst().path;
        if (QFileInfo(newest).size() == content.size()) {
            try {
                if (readWholeFile(newest) == content)
                    return newest;
            } catch (const std::exception&) {
                // An unreadable copy is no copy: take a new one.
            }
        }
    }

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
    const QString copy = nameFor(counter);
    // The copy holds what the file holds (phrase texts may be passwords): for the user
    // alone, whatever the original's permissions.
    writeFileAtomically(copy, content, NewFileAccess::OwnerOnly);
    dropOldest(path);
    return copy;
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
