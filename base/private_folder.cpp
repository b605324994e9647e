#include "base/private_folder.h"

#include "base/app_paths.h"
#include "base/failure.h"
#include "base/file_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif

namespace tovalune {

namespace {

// Creates `folder` and what is missing above it, and says why one could not be made.
void makeFolders(const QString& folder, const QString& what)
{
    const auto refuse = [&](const QString& reason) {
        throw Failure(QStringLiteral("无法创建%1 %2：%3").arg(what, paths::shown(folder), reason));
    };
#ifdef Q_OS_UNIX
    // QDir::mkpath keeps the system's reason to itself: make each missing folder here.
    QStringList missing;
    for (QFileInfo at(QFileInfo(folder).absoluteFilePath()); !at.exists() && !at.isRoot();
         at = QFileInfo(at.absolutePath()))
        missing.prepend(at.absoluteFilePath());
    for (const QString& each : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(each).constData(), S_IRWXU) != 0 && errno != EEXIST)
            refuse(describeSystemError(errno, FileOperation::Write));
    }
#else
    QDir().mkpath(folder);
#endif
    if (!QFileInfo(folder).isDir())
        refuse(QStringLiteral("这个位置已有同名的文件"));
}

} // namespace

void makePrivateFolder(const QString& folder, const QString& what)
{
    if (!QFileInfo(folder).isDir())
        makeFolders(folder, what);
#ifdef Q_OS_UNIX
    ::chmod(QFile::encodeName(folder).constData(), S_IRWXU);
#endif
}

} // namespace tovalune
