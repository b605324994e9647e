/*
 * Turns a caught exception into a Chinese description by testing its dynamic type, with a general
 * reason when no test matches.
 */
#include "base/failure.h"

#include <new>
#include <system_error>
#include <typeinfo>

namespace tovalune {

QString describeFailure(const std::exception& failure)
{
    // Failure stores UTF-8 in what(), which the local 8-bit decoding below could garble, so its
    // QString is returned instead.
    if (const auto* known = dynamic_cast<const Failure*>(&failure))
        return known->description();
    // The library's words ("std::bad_alloc") tell a user nothing; the kind of failure does.
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr)
        return QStringLiteral("内存不足");
    const QString words = QString::fromLocal8Bit(failure.what());
    const auto withWords = [&words](const QString& reason) {
        return words.isEmpty() ? reason : reason + u'（' + words + u'）';
    };
    // Must come before the logic_error test: std::length_error derives from std::logic_error and
    // would be reported as an internal error.
    if (dynamic_cast<const std::length_error*>(&failure) != nullptr)
        return withWords(QStringLiteral("数据太大，超出了程序能处理的长度"));
    if (dynamic_cast<const std::system_error*>(&failure) != nullptr)
        return withWords(QStringLiteral("系统调用失败"));
    if (dynamic_cast<const std::logic_error*>(&failure) != nullptr)
        return withWords(QStringLiteral("程序内部出错"));
    return withWords(QStringLiteral("发生了意外的错误"));
}

} // namespace tovalune
