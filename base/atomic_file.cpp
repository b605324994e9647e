#include "base/atomic_file.h"

#include "base/failure.h"
#include "base/large_buffer.h"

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

void writeFileAtomically(const QString& path, const QByteArray& bytes)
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
