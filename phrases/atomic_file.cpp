/*
 * Reads or replaces a whole file and throws Failure, with a message to show, when that does not
 * succeed.
 */
#include "phrases/atomic_file.h"

#include "phrases/failure.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tovalune {

QByteArray readWholeFile(const QString& path)
{
    if (QFileInfo(path).isDir())
        throw Failure(QStringLiteral("%1 是一个文件夹，不是文件").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(file.errorString());
    QByteArray bytes = file.readAll();
    // readAll() returns whatever it got even when reading fails, so only error() tells a cut-off
    // read from a complete one.
    if (file.error() != QFileDevice::NoError)
        throw Failure(file.errorString());
    return bytes;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw Failure(QStringLiteral("%1 是一个文件夹，不是文件").arg(path));
    // Users keep their Rime folder in dotfile repositories: replace the link's target,
    // not the link.
    QString target = path;
    if (info.isSymLink()) {
        // Empty when the link points at nothing that exists; the link's own target is then the
        // file to create.
        const QString resolved = info.canonicalFilePath();
        target = resolved.isEmpty() ? info.symLinkTarget() : resolved;
    }

    // The bytes go to a temporary file that commit() renames over the target, so a failure before
    // that leaves the old content in place.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        throw Failure(error);
    }
    if (!file.commit())
        throw Failure(file.errorString());
}

} // namespace tovalune
