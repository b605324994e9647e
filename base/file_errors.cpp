#include "base/file_errors.h"

#include <QFileDevice>

#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tovalune {

namespace {

struct Reason {
    int errorNumber;
    const char16_t* reading;
    const char16_t* writing;
};

// The errors a user can do something about, each with what it means for their file.
// Numbers a platform does not have are left out there.
const std::initializer_list<Reason> kReasons = {
    {ENOSPC, u"磁盘空间不足", u"磁盘空间不足"},
#ifdef EDQUOT
    {EDQUOT, u"超出了磁盘配额", u"超出了磁盘配额"},
#endif
    {EACCES, u"没有权限读取这个文件", u"没有权限写入这个文件或它所在的文件夹"},
    {EPERM, u"没有权限读取这个文件", u"没有权限写入这个文件或它所在的文件夹"},
    {EROFS, u"文件所在的磁盘是只读的", u"文件所在的磁盘是只读的"},
    {ENOENT, u"找不到这个文件", u"文件所在的文件夹不存在"},
    {EISDIR, u"这是一个文件夹，不是文件", u"这是一个文件夹，不是文件"},
    {ENOTDIR, u"路径中有一段不是文件夹", u"路径中有一段不是文件夹"},
    {EFBIG, u"文件太大，超出了系统允许的大小", u"文件太大，超出了系统允许的大小"},
#ifdef EOVERFLOW
    {EOVERFLOW, u"文件太大，无法读取", u"文件太大，无法写入"},
#endif
    {ENAMETOOLONG, u"文件名或路径太长", u"文件名或路径太长"},
    {EMFILE, u"同时打开的文件太多", u"同时打开的文件太多"},
    {ENFILE, u"同时打开的文件太多", u"同时打开的文件太多"},
    {ENOMEM, u"内存不足", u"内存不足"},
    {EIO, u"读取磁盘时出错，磁盘或连接可能有故障", u"写入磁盘时出错，磁盘或连接可能有故障"},
#ifdef ELOOP
    {ELOOP, u"符号链接层数太多或指向自身", u"符号链接层数太多或指向自身"},
#endif
    {EBUSY, u"文件正被其他程序占用", u"文件正被其他程序占用"},
#ifdef ETXTBSY
    {ETXTBSY, u"文件正被其他程序占用", u"文件正被其他程序占用"},
#endif
    {EAGAIN, u"文件暂时无法访问", u"文件暂时无法写入"},
};

QString withSystemText(const QString& reason, const QString& systemText)
{
    if (systemText.isEmpty() || systemText == reason)
        return reason;
    return reason + u'（' + systemText + u'）';
}

QString generalReason(FileOperation operation)
{
    return operation == FileOperation::Read ? QStringLiteral("读取文件时出错")
                                            : QStringLiteral("写入文件时出错");
}

// A reason by Qt's kind of error, for a text that is not the system's: Qt's own sentences
// and, on Windows, the system's texts, which carry no errno.
QString reasonForKind(QFileDevice::FileError kind, FileOperation operation)
{
    switch (kind) {
    case QFileDevice::OpenError:
        return operation == FileOperation::Read ? QStringLiteral("无法打开这个文件")
                                                : QStringLiteral("无法创建或打开要写入的文件");
    case QFileDevice::ResourceError:
        return QStringLiteral("磁盘空间或系统资源不足");
    case QFileDevice::PermissionsError:
        return QStringLiteral("无法设置文件的权限");
    case QFileDevice::RenameError:
        return QStringLiteral("无法用新写好的文件替换原来的文件");
    case QFileDevice::RemoveError:
        return QStringLiteral("无法删除文件");
    case QFileDevice::ResizeError:
        return QStringLiteral("无法改变文件的大小");
    case QFileDevice::CopyError:
        return QStringLiteral("无法复制文件");
    case QFileDevice::AbortError:
        return QStringLiteral("操作被中止");
    case QFileDevice::TimeOutError:
        return QStringLiteral("操作超时");
    default:
        return generalReason(operation);
    }
}

QString reasonFor(int errorNumber, FileOperation operation)
{
    for (const Reason& reason : kReasons) {
        if (reason.errorNumber == errorNumber)
            return QString::fromUtf16(operation == FileOperation::Read ? reason.reading
                                                                       : reason.writing);
    }
    return generalReason(operation);
}

// The system's codes whose texts Qt's file engines report, with the errno each stands
// for. POSIX reports errno itself; Windows has codes of its own, and qt_error_string
// reads a number as one of them.
struct SystemCode {
    int code;
    int errorNumber;
};

#ifdef Q_OS_WIN
const std::initializer_list<SystemCode> kSystemCodes = {
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_FILE_TOO_LARGE, EFBIG},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_SHARING_VIOLATION, EBUSY},
    {ERROR_LOCK_VIOLATION, EBUSY},
};
#else
const std::vector<SystemCode> kSystemCodes = [] {
    std::vector<SystemCode> codes;
    for (const Reason& reason : kReasons)
        codes.push_back({reason.errorNumber, reason.errorNumber});
    return codes;
}();
#endif

} // namespace

QString describeSystemError(int errorNumber, FileOperation operation)
{
    return withSystemText(reasonFor(errorNumber, operation),
                          errorNumber == 0 ? QString() : qt_error_string(errorNumber));
}

QString describeFileError(const QFileDevice& file, FileOperation operation)
{
    const QString systemText = file.errorString();
    // Qt's file engines put the system's text for the error as it is; the text of each
    // code comes from the same function in this process, whatever language it is in.
    for (const SystemCode& known : kSystemCodes) {
        if (systemText == qt_error_string(known.code))
            return withSystemText(reasonFor(known.errorNumber, operation), systemText);
    }
    const QFileDevice::FileError kind = file.error();
    // A device that says nothing of its failure (no error set) still failed.
    if (kind == QFileDevice::NoError || systemText == QLatin1String("Unknown error"))
        return generalReason(operation);
    return withSystemText(reasonForKind(kind, operation), systemText);
}

void reportFileSizeLimitAsError()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace tovalune
