#include "base/file_fingerprint.h"

#include "base/atomic_file.h"

#include <QFileInfo>
#include <QHashFunctions>

namespace tovalune {

namespace {

// Compared only within one run, so Qt's fast hash will do: with the size beside it, two
// contents that differ but hash alike are out of practical reach. A table of 30 MB hashes
// in 19 ms this way and in 200 ms with a cryptographic hash, on every read and save.
std::size_t contentHash(QByteArrayView bytes)
{
    return qHashBits(bytes.data(), static_cast<std::size_t>(bytes.size()), 0);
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
        return m_contentHash && contentHash(readWholeFile(path)) == *m_contentHash;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace tovalune
