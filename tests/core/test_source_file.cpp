// Reading a file chosen as a source of phrases: a regular file within the size limit is
// read; a pipe, a device, a folder, a missing file and a file over the limit are refused
// at once, in Chinese, without waiting; a reading told to stop gives nothing.

#include "base/failure.h"
#include "base/source_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;
using namespace tovalune;

namespace {

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The failure's text, or nothing when the call succeeded.
template <typename Call> QString failureOf(Call call)
{
    try {
        call();
    } catch (const Failure& failure) {
        return failure.description();
    }
    return {};
}

} // namespace

TEST(SourceFile, ReadsARegularFileWithinTheLimit)
{
    QTemporaryDir dir;
    const QString path = write(dir, u"a.txt"_s, "ab,1=甲\n");
    EXPECT_NO_THROW(checkSourceFile(path, 100));
    EXPECT_EQ(readSourceFile(path, 100), std::optional<QByteArray>("ab,1=甲\n"));
    // Told to stop, it gives nothing.
    EXPECT_EQ(readSourceFile(path, 100, [] { return false; }), std::nullopt);
}

TEST(SourceFile, RefusesWhatIsNotAPhraseFileWithoutWaiting)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"pipe"_s);
#ifdef Q_OS_UNIX
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
#endif
    QDir(dir.path()).mkdir(u"folder"_s);
    const struct {
        const char* name;
        QString path;
        const char16_t* reason;
    } cases[] = {
#ifdef Q_OS_UNIX
        // Opened for reading, a pipe waits for a writer; /dev/zero never ends.
        {"a named pipe", fifo, u"是一个命名管道（FIFO），不是普通文件"},
        {"a device", u"/dev/zero"_s, u"是一个设备文件，不是普通文件"},
#endif
        {"a folder", dir.filePath(u"folder"_s), u"是一个文件夹，不是普通文件"},
        {"a missing file", dir.filePath(u"missing.txt"_s), u"文件不存在"},
        {"a file over the limit", write(dir, u"big.txt"_s, QByteArray(101, 'a')),
         u"超过了合并导入能读的"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!QFileInfo::exists(c.path) && c.path.startsWith(u"/dev/"_s))
            continue;
        const QString checked = failureOf([&] { checkSourceFile(c.path, 100); });
        const QString read = failureOf([&] { readSourceFile(c.path, 100); });
        EXPECT_TRUE(checked.contains(QString::fromUtf16(c.reason))) << checked.toStdString();
        EXPECT_TRUE(read.contains(QString::fromUtf16(c.reason))) << read.toStdString();
    }
}
