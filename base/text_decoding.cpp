#include "base/text_decoding.h"

#include "base/failure.h"
#include "base/text_lines.h"

#include <QStringDecoder>
#include <QUtf8StringView>

#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tovalune::text {

namespace {

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");
constexpr QByteArrayView kUtf16LEBom("\xFF\xFE");
constexpr QByteArrayView kUtf16BEBom("\xFE\xFF");

// GB18030 text, or nothing when the bytes are not GB18030. Qt decodes it through ICU,
// which the Windows build's Qt lacks; Windows has the encoding as code page 54936.
#ifdef Q_OS_WIN
constexpr UINT kGb18030CodePage = 54936;
#endif

std::optional<QString> decodeGb18030(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    // Without the converter every file would look broken; say what is missing instead.
    if (!gb18030Supported())
        throw Failure(QStringLiteral("此系统不支持 GB18030 编码"));
#ifdef Q_OS_WIN
    const int length = MultiByteToWideChar(kGb18030CodePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    QString decoded(length, Qt::Uninitialized);
    MultiByteToWideChar(kGb18030CodePage, MB_ERR_INVALID_CHARS, bytes.data(),
                        static_cast<int>(bytes.size()), reinterpret_cast<wchar_t*>(decoded.data()),
                        length);
    return decoded;
#else
    QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
#endif
}

std::optional<QString> decodeUtf16(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    // An odd byte at the end is half a character; a lone surrogate is none either.
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    // The file's own byte-order mark is gone already; a U+FEFF after it is text, which
    // Qt would otherwise drop as a second mark.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless |
                                         QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError() || !decoded.isValidUtf16())
        return std::nullopt;
    return decoded;
}

std::optional<QString> decodeBytes(QByteArrayView bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
    case TextEncoding::Utf8WithBom:
        if (!QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8())
            return std::nullopt;
        // As in UTF-16: a U+FEFF after the file's own mark is text.
        return QStringDecoder(QStringConverter::Utf8, QStringDecoder::Flag::Stateless |
                                                          QStringDecoder::Flag::ConvertInitialBom)
            .decode(bytes);
    case TextEncoding::Utf16LE:
        return decodeUtf16(bytes, QStringConverter::Utf16LE);
    case TextEncoding::Utf16BE:
        return decodeUtf16(bytes, QStringConverter::Utf16BE);
    case TextEncoding::Gb18030:
        return decodeGb18030(bytes);
    }
    return std::nullopt;
}

QByteArrayView withoutBom(QByteArrayView bytes, TextEncoding encoding)
{
    const auto drop = [&](QByteArrayView bom) {
        return bytes.startsWith(bom) ? bytes.sliced(bom.size()) : bytes;
    };
    switch (encoding) {
    case TextEncoding::Utf8:
    case TextEncoding::Utf8WithBom:
        return drop(kUtf8Bom);
    case TextEncoding::Utf16LE:
        return drop(kUtf16LEBom);
    case TextEncoding::Utf16BE:
        return drop(kUtf16BEBom);
    case TextEncoding::Gb18030:
        return bytes;
    }
    return bytes;
}

// The first line whose bytes do not decode. In UTF-8 and GB18030 a CR or LF byte is never
// part of a longer character, so each line decodes on its own; in UTF-16 the line of the
// first replacement character that the whole text decoded to is named.
qsizetype firstBadLine(QByteArrayView bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE) {
        QStringDecoder decoder(encoding == TextEncoding::Utf16LE ? QStringConverter::Utf16LE
                                                                 : QStringConverter::Utf16BE);
        const QString decoded = decoder.decode(bytes) + decoder.decode(QByteArrayView());
        qsizetype line = 1;
        for (qsizetype i = 0; i < decoded.size(); ++i) {
            const QChar c = decoded[i];
            if (c == QChar::ReplacementCharacter || c.isLowSurrogate() ||
                (c.isHighSurrogate() &&
                 (i + 1 == decoded.size() || !decoded[i + 1].isLowSurrogate())))
                return line;
            if (c.isHighSurrogate())
                ++i;
            else if (c == u'\n')
                ++line;
        }
        return line;
    }
    qsizetype line = 0;
    qsizetype bad = 0;
    forEachLine(
        std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())),
        [&](std::string_view text, bool) {
            ++line;
            if (decodeBytes(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                            encoding))
                return true;
            bad = line;
            return false;
        });
    return bad == 0 ? line : bad;
}

} // namespace

bool gb18030Supported()
{
#ifdef Q_OS_WIN
    return IsValidCodePage(kGb18030CodePage) != 0;
#else
    return QStringDecoder("GB18030").isValid();
#endif
}

const QList<TextEncoding>& knownEncodings()
{
    static const QList<TextEncoding> all{TextEncoding::Utf8, TextEncoding::Utf8WithBom,
                                         TextEncoding::Utf16LE, TextEncoding::Utf16BE,
                                         TextEncoding::Gb18030};
    return all;
}

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf8WithBom:
        return QStringLiteral("UTF-8（带 BOM）");
    case TextEncoding::Utf16LE:
        return QStringLiteral("UTF-16 LE");
    case TextEncoding::Utf16BE:
        return QStringLiteral("UTF-16 BE");
    case TextEncoding::Gb18030:
        return QStringLiteral("GB18030");
    }
    return {};
}

TextEncoding detectEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return TextEncoding::Utf8WithBom;
    if (bytes.startsWith(kUtf16LEBom))
        return TextEncoding::Utf16LE;
    if (bytes.startsWith(kUtf16BEBom))
        return TextEncoding::Utf16BE;
    if (QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8())
        return TextEncoding::Utf8;
    return TextEncoding::Gb18030;
}

QString decodeText(QByteArrayView bytes, TextEncoding encoding)
{
    const QByteArrayView content = withoutBom(bytes, encoding);
    std::optional<QString> decoded = decodeBytes(content, encoding);
    if (!decoded) {
        throw Failure(
            QStringLiteral("文件不是有效的 %1 文本（第 %2 行含有无法解码的字节）")
                .arg(encodingName(encoding), QString::number(firstBadLine(content, encoding))));
    }
    if (decoded->contains(QChar(0)))
        throw Failure(QStringLiteral("文件含有空字符，不是文本文件"));
    return *std::move(decoded);
}

} // namespace tovalune::text
