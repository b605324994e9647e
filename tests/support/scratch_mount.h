#pragma once

// A small file system of its own for one test, to meet the faults of real disks: one that
// is full, one that is read-only. It is a tmpfs mounted on a fresh temporary folder and
// unmounted when the test ends. Mounting needs root (CI runs the tests as root); where it
// cannot be done, skipReason() says why and the test skips.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace tovalune::testing {

class ScratchMount {
public:
    explicit ScratchMount(qint64 sizeInBytes)
    {
#ifdef Q_OS_LINUX
        if (!m_dir.isValid()) {
            m_skipReason = "no temporary folder to mount on";
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(sizeInBytes) + ",mode=0755";
        if (::mount("tmpfs", mountPoint().constData(), "tmpfs", 0, options.constData()) != 0) {
            m_skipReason = std::string("cannot mount a tmpfs here (") + std::strerror(errno) +
                           "); the test needs root, as in CI";
            return;
        }
        m_mounted = true;
#else
        Q_UNUSED(sizeInBytes);
        m_skipReason = "mounting a tmpfs needs Linux";
#endif
    }

    ~ScratchMount()
    {
#ifdef Q_OS_LINUX
        if (m_mounted && ::umount(mountPoint().constData()) != 0)
            ::umount2(mountPoint().constData(), MNT_DETACH);
#endif
    }

    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool isMounted() const
    {
        return m_mounted;
    }
    const std::string& skipReason() const
    {
        return m_skipReason;
    }

    QString path(const QString& name) const
    {
        return m_dir.filePath(name);
    }

    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString filePath = path(name);
        QFile file(filePath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << filePath.toStdString();
        EXPECT_EQ(file.write(bytes), bytes.size());
        EXPECT_TRUE(file.flush());
        return filePath;
    }

    // Fills what is left of the disk with a file of its own, so that the next block any
    // other file needs is refused with "no space left".
    void fill() const
    {
#ifdef Q_OS_LINUX
        const QByteArray filler = QFile::encodeName(path(QStringLiteral("filler")));
        const int descriptor = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(descriptor, 0) << std::strerror(errno);
        const QByteArray block(64 * 1024, 'f');
        for (qsizetype size = block.size(); size > 0;) {
            const ssize_t written = ::write(descriptor, block.constData(), size);
            if (written < 0) {
                EXPECT_EQ(errno, ENOSPC) << std::strerror(errno);
                break;
            }
            // A short write filled the last block; write the smallest piece until refused.
            if (written < size)
                size = 1;
        }
        ::close(descriptor);
#endif
    }

    // Makes the whole file system read-only, with what it holds.
    void makeReadOnly() const
    {
#ifdef Q_OS_LINUX
        ASSERT_EQ(
            ::mount("tmpfs", mountPoint().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
#endif
    }

private:
    QByteArray mountPoint() const
    {
        return QFile::encodeName(m_dir.path());
    }

    QTemporaryDir m_dir;
    bool m_mounted = false;
    std::string m_skipReason;
};

} // namespace tovalune::testing
