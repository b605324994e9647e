/*
 * Checks how the bytes of a text file become text: detectEncoding guesses the encoding from the
 * bytes, and decodeText turns them into a string under that guess or under one the user chose.
 * Bytes that don't fit the encoding raise a Failure whose message names the encoding and the line.
 * Decoding GB18030 depends on the system, so those checks are left out where gb18030Supported says
 * no.
 */
#include "base/failure.h"
#include "base/text_decoding.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tovalune::Failure;
using tovalune::text::decodeText;
using tovalune::text::detectEncoding;
using tovalune::text::gb18030Supported;
using tovalune::text::TextEncoding;

namespace {

// Built byte by byte so that zero bytes, which UTF-16 is full of, are kept; a QByteArray made from
// a plain literal would end at the first one.
QByteArray bytes(std::initializer_list<unsigned char> list)
{
    QByteArray out;
    for (const unsigned char b : list)
        out.append(static_cast<char>(b));
    return out;
}

} // namespace

TEST(TextDecoding, DetectsAndDecodesEachEncoding)
{
    const struct {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
        QString text;
    } cases[] = {
        {"UTF-8", "ab\xE4\xB8\xAD\n", TextEncoding::Utf8, u"ab中\n"_s},
        {"UTF-8 with BOM", "\xEF\xBB\xBF\xE4\xB8\xAD", TextEncoding::Utf8WithBom, u"中"_s},
        {"UTF-16 LE", bytes({0xFF, 0xFE, 0x2D, 0x4E, 0x87, 0x65, 0x0D, 0x00, 0x0A, 0x00}),
         TextEncoding::Utf16LE, u"中文\r\n"_s},
        {"UTF-16 BE", bytes({0xFE, 0xFF, 0x4E, 0x2D, 0x65, 0x87}), TextEncoding::Utf16BE,
         u"中文"_s},
        // Not UTF-8: GB18030, two-byte and four-byte characters and ASCII.
        {"GB18030", bytes({0xD6, 0xD0, 0xCE, 0xC4, 0x0A, 0x95, 0x32, 0x82, 0x36, 0x61}),
         TextEncoding::Gb18030, u"中文\n\U00020000a"_s},
        {"empty", QByteArray(), TextEncoding::Utf8, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The guess is checked even where GB18030 can't be decoded, as it must not depend on the
        // system's support. Empty input counts as UTF-8.
        EXPECT_EQ(detectEncoding(c.bytes), c.encoding);
        // Wine has no GB18030 code page; Windows and Qt with ICU have.
        if (c.encoding == TextEncoding::Gb18030 && !gb18030Supported())
            continue;
        // The byte-order mark serves to choose the encoding and is not part of the expected text,
        // while CRLF line ends come through unchanged.
        EXPECT_EQ(decodeText(c.bytes, c.encoding), c.text);
    }
}

TEST(TextDecoding, ChosenEncodingOverridesTheGuess)
{
    // Valid UTF-8 (äé) that the user says is GB18030, where the same bytes read 盲茅.
    EXPECT_EQ(detectEncoding("\xC3\xA4\xC3\xA9"), TextEncoding::Utf8);
    if (gb18030Supported()) {
        EXPECT_EQ(decodeText("\xC3\xA4\xC3\xA9", TextEncoding::Gb18030), u"盲茅"_s);
    }
    // A byte-order mark the chosen encoding does not have stays text.
    EXPECT_EQ(decodeText("\xEF\xBB\xBF"
                         "a",
                         TextEncoding::Utf8),
              u"a"_s);
}

TEST(TextDecoding, NamesTheLineWithBytesThatCannotBeDecoded)
{
    const struct {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
        const char16_t* message;
    } cases[] = {
        {"UTF-8", "a\nb\r\n\xFF\n", TextEncoding::Utf8,
         u"文件不是有效的 UTF-8 文本（第 3 行含有无法解码的字节）"},
        {"GB18030", bytes({0x61, 0x0A, 0xD6, 0xD0, 0x0A, 0xD6, 0x0A}), TextEncoding::Gb18030,
         u"文件不是有效的 GB18030 文本（第 3 行含有无法解码的字节）"},
        {"UTF-16 odd length", bytes({0xFF, 0xFE, 0x61, 0x00, 0x0A, 0x00, 0x62}),
         TextEncoding::Utf16LE, u"文件不是有效的 UTF-16 LE 文本（第 2 行含有无法解码的字节）"},
        {"UTF-16 lone surrogate", bytes({0xFF, 0xFE, 0x0A, 0x00, 0x00, 0xD8, 0x61, 0x00}),
         TextEncoding::Utf16LE, u"文件不是有效的 UTF-16 LE 文本（第 2 行含有无法解码的字节）"},
        {"binary", QByteArray("ab\0cd", 5), TextEncoding::Utf8, u"文件含有空字符，不是文本文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.encoding == TextEncoding::Gb18030 && !gb18030Supported())
            continue;
        try {
            decodeText(c.bytes, c.encoding);
            // Without this, a decoding that wrongly succeeds would pass the case unnoticed.
            ADD_FAILURE() << "decoded";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), QString::fromUtf16(c.message));
        }
    }
}
