#include "base/sync_base_store.h"

#include "base/atomic_file.h"
#include "base/private_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace tovalune {

SyncBaseStore::SyncBaseStore(QString rootFolder)
    : m_rootFolder(std::move(rootFolder))
{
}

QString SyncBaseStore::pathFor(const QString& phraseFile, const QString& installationId) const
{
    // The file's name and a short hash of its path keep two tables of one name apart; the
    // id is hashed too, as an installation may be named anything, "../" included.
    const QFileInfo info(phraseFile);
    const auto shortHash = [](const QString& text) {
        return QString::fromLatin1(
            QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
    };
    return QDir(m_rootFolder)
        .filePath(QStringLiteral("%1-%2/%3.txt")
                      .arg(info.fileName(), shortHash(info.absoluteFilePath()),
                           shortHash(installationId)));
}

std::optional<QByteArray> SyncBaseStore::base(const QString& phraseFile,
                                              const QString& installationId) const
{
    const QString path = pathFor(phraseFile, installationId);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return readWholeFile(path);
}

void SyncBaseStore::remember(const QString& phraseFile, const QString& installationId,
                             const QByteArray& bytes) const
{
    const QString path = pathFor(phraseFile, installationId);
    makePrivateFolder(m_rootFolder, QStringLiteral("同步基准文件夹"));
    makePrivateFolder(QFileInfo(path).absolutePath(), QStringLiteral("同步基准文件夹"));
    writeFileAtomically(path, bytes, NewFileAccess::OwnerOnly);
}

} // namespace tovalune
