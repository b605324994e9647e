#pragma once

// Text files from other programs: which encoding their bytes are in and their text.
// Files the program writes itself are always UTF-8 (base/text_lines).

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace tovalune::text {

enum class TextEncoding { Utf8, Utf8WithBom, Utf16LE, Utf16BE, Gb18030 };

// Every encoding, in the order a list offers them.
const QList<TextEncoding>& knownEncodings();

// The name the user sees: "UTF-8", "UTF-8（带 BOM）", "UTF-16 LE", "UTF-16 BE", "GB18030".
QString encodingName(TextEncoding encoding);

// Whether this system can decode GB18030: Qt's ICU converter, or Windows' code page
// 54936 (which Wine, for one, lacks). Without it, decoding GB18030 fails with
// "此系统不支持 GB18030 编码".
bool gb18030Supported();

// A byte-order mark decides; without one, UTF-8 when the bytes are valid UTF-8, else
// GB18030 (which the Chinese versions of Windows write as their ANSI code page).
TextEncoding detectEncoding(QByteArrayView bytes);

// The text of `bytes` in `encoding`, its byte-order mark removed; line ends are left as
// they are. Throws Failure naming the first line (counted from 1) that holds bytes which
// cannot be decoded, and for a file holding NUL characters, which no text file does.
QString decodeText(QByteArrayView bytes, TextEncoding encoding);

} // namespace tovalune::text
