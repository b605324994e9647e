#pragma once

// What the program last read from or wrote to a file, so that a change made by another
// program (an editor, a sync tool, a second window) is noticed before it is overwritten.

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tovalune {

class FileFingerprint {
public:
    // The file at `path` as it is now, without its content. Taken before a read, so that
    // a change between the two shows as a new time with the content read.
    static FileFingerprint stat(const QString& path);

    // Adds the hash of the content that was read from or written to the file.
    void setContent(QByteArrayView bytes);

    // Whether the file at `path` still holds what this fingerprint describes: the same
    // size and time, or, when only the time moved, the same content. A file that is gone,
    // became a folder or cannot be read does not match.
    bool matches(const QString& path) const;

    bool exists() const { return m_exists; }

private:
    bool m_exists = false;
    bool m_isFile = false;
    qint64 m_size = -1;
    QDateTime m_modified;
    std::optional<std::size_t> m_contentHash;
};

} // namespace tovalune
