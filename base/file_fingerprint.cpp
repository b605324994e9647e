#include "base/file_fingerprint.h"

#include "base/atomic_file.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace tovalune {

namespace {

QByteArray contentHash(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_160);
}

} // namespace

FileFingerprint FileFingerprint::stat(const QString& path)
{
    const QFileInfo info(path);
    FileFingerprint fingerprint;
    fingerprint.m_exists = info.exists();
    fingerprint.m_isFile = info.isFile();
    if (fingerprint.m_isFile) {
        fingerprint.m_size = info.size();
        fingerprint.m_modified = info.lastModified();
    }
    return fingerprint;
}

void FileFingerprint::setContent(QByteArrayView bytes)
{
    m_contentHash = contentHash(bytes);
}

bool FileFingerprint::matches(const QString& path) const
{
    const FileFingerprint now = stat(path);
    if (now.m_exists != m_exists || now.m_isFile != m_isFile)
        return false;
    if (!m_isFile)
        return true;
    if (now.m_size != m_size)
        return false;
    if (now.m_modified == m_modified)
        return true;
    // Touched, or rewritten with the same bytes (a sync tool, a save without changes).
    try {
        return contentHash(readWholeFile(path)) == m_contentHash;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace tovalune
