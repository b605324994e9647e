#include "base/text_lines.h"

#include <QUtf8StringView>

namespace tovalune::text {

QString describeInvalidUtf8(QByteArrayView bytes, const QString& what)
{
    // Line ends are ASCII and never part of a multi-byte sequence, so the first line that
    // fails on its own is the one that made the whole text fail.
    qsizetype lineNumber = 0;
    qsizetype badLine = 0;
    forEachLine(
        std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())),
        [&](std::string_view line, bool) {
            ++lineNumber;
            if (QUtf8StringView(line.data(), static_cast<qsizetype>(line.size())).isValidUtf8())
                return true;
            badLine = lineNumber;
            return false;
        });
    if (badLine == 0)
        return QStringLiteral("%1不是有效的 UTF-8 文本").arg(what);
    return QStringLiteral("%1不是有效的 UTF-8 文本（第 %2 行含有无法解码的字节）")
        .arg(what, QString::number(badLine));
}

} // namespace tovalune::text
