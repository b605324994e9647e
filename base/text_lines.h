#pragma once

// Lines of a UTF-8 text file, as every file the program reads splits them: CR LF, CR
// and LF each end a line.

#include <QByteArrayView>
#include <QString>

#include <string_view>

namespace tovalune::text {

// Calls `visit(line, ended)` for every line in order, `line` without its line end and
// `ended` telling whether one followed it (only the last line can lack one); a visit
// that returns false stops the walk. The position after a line end is settled before
// the visit, so a visitor may rewrite the bytes of the line it is given.
template <typename Visit> void forEachLine(std::string_view bytes, Visit visit)
{
    std::size_t start = 0;
    while (start < bytes.size()) {
        // A plain loop: find_first_of("\r\n") searches the set once per byte.
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        if (end == bytes.size()) {
            visit(bytes.substr(start), false);
            return;
        }
        std::size_t next = end + 1;
        if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n')
            ++next;
        if (!visit(bytes.substr(start, end - start), true))
            return;
        start = next;
    }
}

// The failure text for bytes that are not UTF-8: "{what}不是有效的 UTF-8 文本", naming
// the first line (counted from 1) that holds bytes which cannot be decoded, so the user
// can find it.
QString describeInvalidUtf8(QByteArrayView bytes, const QString& what);

} // namespace tovalune::text
