// Microsoft's user-defined phrase file: both layouts read from files written here byte by
// byte from the documented layout, every field spoilt in turn, and the newer layout
// written and merged back.

#include "phrases/merge_review.h"
#include "phrases/microsoft_phrases.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tovalune;

namespace {

// Newer layout (1703 on): "zg" → 中国 at position 1 and 中 at position 2.
const QByteArray kNewer = QByteArray::fromHex(
    // "mschxudp", version, 1, offset table, entry area start and end, count, timestamp
    "6d73636878756470 02006000 01000000 40000000 48000000 7e000000 02000000 0000005f"
    "00000000 00000000 00000000 00000000 00000000 00000000 00000000"
    // offset table
    "00000000 1c000000"
    // entry 1 at 0x48: 0x10, 0x10, phrase at +0x16, position 1, 0x06, 8 bytes; "zg", "中国"
    "1000 1000 1600 01 06 00000000 00000000 7a006700 0000 2d4efd56 0000"
    // entry 2 at 0x64: position 2; "zg", "中"
    "1000 1000 1600 02 06 00000000 00000000 7a006700 0000 2d4e 0000");

// Older layout (1607): "ZG" → 中国 at position 2, "Zg" → 中 at position 1.
const QByteArray kOlder = QByteArray::fromHex(
    // "mschxudp", 1, offset table, entry area start and end, count, 0, timestamp
    "6d73636878756470 01000000 40000000 48000000 6e000000 02000000 00000000 0000005f"
    "00000000 00000000 00000000 00000000 00000000 00000000 00000000"
    "00000000 14000000"
    // entry 1 at 0x48: 0x08, 0x08, phrase at +0x0e, position 2, 0x06; "ZG", "中国"
    "0800 0800 0e00 02 06 5a004700 0000 2d4efd56 0000"
    // entry 2 at 0x5c: position 1; "Zg", "中"
    "0800 0800 0e00 01 06 5a006700 0000 2d4e 0000");

struct Read {
    QString text;
    QString code;
    int order;
};

void expectEntries(const MicrosoftPhraseRead& read, const std::vector<Read>& expected)
{
    ASSERT_EQ(read.entries.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const IncomingEntry& entry = read.entries[static_cast<qsizetype>(i)];
        EXPECT_EQ(entry.text, expected[i].text) << i;
        EXPECT_EQ(entry.code, expected[i].code) << i;
        EXPECT_EQ(entry.order, expected[i].order) << i;
        EXPECT_EQ(entry.sourceLine, static_cast<qsizetype>(i + 1)) << i;
    }
}

QByteArray changed(QByteArray bytes, qsizetype at, const QByteArray& with)
{
    bytes.replace(at, with.size(), with);
    return bytes;
}

// Merged into an empty table, as the window adds the ticked rows.
PhraseLines mergedIntoEmptyTable(const MicrosoftPhraseRead& read)
{
    ReviewRules rules;
    rules.mode = CleanupMode::KeepAllEntries;
    MergeReview review(PhraseLines(), rules);
    review.start(read.entries, read.problem);
    while (!review.step(100)) {
    }
    PhraseLines table;
    for (const std::string& line : review.linesToAdd())
        table.append(line);
    return table;
}

} // namespace

TEST(MicrosoftPhrases, ReadsBothLayouts)
{
    EXPECT_TRUE(isMicrosoftPhraseFile(kNewer));
    const MicrosoftPhraseRead newer = readMicrosoftPhrases(kNewer);
    EXPECT_EQ(newer.problem, QString());
    expectEntries(newer, {{u"中国"_s, u"zg"_s, 1}, {u"中"_s, u"zg"_s, 2}});
    // Codes as written, made small by the review; the positions keep their order within
    // the code as weights.
    const MicrosoftPhraseRead older = readMicrosoftPhrases(kOlder);
    EXPECT_EQ(older.problem, QString());
    expectEntries(older, {{u"中国"_s, u"ZG"_s, 2}, {u"中"_s, u"Zg"_s, 1}});
    EXPECT_EQ(mergedIntoEmptyTable(older), (PhraseLines{"中国\tzg\t3\n", "中\tzg\t4\n"}));
}

TEST(MicrosoftPhrases, WritesTheNewerLayoutAndReadsItBack)
{
    // The two-entry file above is what the writer makes of the same entries.
    EXPECT_EQ(renderMicrosoftPhrases({"中\tzg\t3\n", "中国\tzg\t5\n"}, 0x5f000000).bytes, kNewer);

    const PhraseLines table = {
        "甲\tab\t3\n",  "乙\tab\t10\n",    "多行\u2029\u3000\u3000第二行\tml\t3\n",
        "无权重\tnw\n", "𠀀扩展\tkz\t3\n", "# 注释\n",
    };
    const ExportedFile file = renderMicrosoftPhrases(table, 0);
    EXPECT_EQ(file.entries, 4);
    EXPECT_EQ(file.leftOut,
              QStringList{u"ml「多行↵\u3000\u3000第二行」：多行短语，微软输入法的短语只有一行"_s});
    // Merged back into an empty table: the same entries, in the same order for each code.
    const PhraseLines merged = mergedIntoEmptyTable(readMicrosoftPhrases(file.bytes));
    std::vector<ExportGroup> expected = exportGroups(table);
    expected.erase(expected.begin() + 1); // the multi-line phrase
    const std::vector<ExportGroup> got = exportGroups(merged);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].code, expected[i].code);
        EXPECT_EQ(got[i].texts, expected[i].texts);
    }
}

TEST(MicrosoftPhrases, LeavesOutWhatACodeCannotHold)
{
    PhraseLines table;
    for (int i = 1; i <= 11; ++i)
        table.append("词" + std::to_string(i) + "\tab\t" + std::to_string(100 - i) + "\n");
    const ExportedFile file = renderMicrosoftPhrases(table, 0);
    EXPECT_EQ(file.entries, 9);
    EXPECT_EQ(file.leftOut, (QStringList{u"ab「词10」：同一编码最多 9 个候选"_s,
                                         u"ab「词11」：同一编码最多 9 个候选"_s}));
}

// Every field of the header and of the second entry (at 0x64) spoilt in turn: a message
// naming the place, and the entries before it. Fields the reader does not need change
// nothing.
TEST(MicrosoftPhrases, ReportsWhatDoesNotFitTheLayout)
{
    const auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    const struct {
        const char* name;
        QByteArray bytes;
        qsizetype entries;
        const char16_t* problem; // empty: read whole
    } cases[] = {
        {"not the signature", changed(kNewer, 0, "M"), 0, u"开头不是 mschxudp"},
        {"header cut", kNewer.first(0x30), 0, u"文件头不完整：只有 48 字节"},
        {"unknown version", changed(kNewer, 0x08, u32(3)), 0, u"版本 0x3（位置 0x8）不认识"},
        {"second header word", changed(kNewer, 0x0C, u32(7)), 2, u""},
        {"offset table in the header", changed(kNewer, 0x10, u32(0x20)), 0,
         u"（位置 0x10）：偏移表"},
        {"offset table past the end", changed(kNewer, 0x10, u32(0x1000)), 0, u"（位置 0x10）"},
        {"entry area before the table", changed(kNewer, 0x14, u32(0x30)), 0, u"（位置 0x14）"},
        {"entry area moved", changed(kNewer, 0x14, u32(0x4C)), 0, u"第 1 条（位置 0x4C）"},
        {"end before start", changed(kNewer, 0x18, u32(0x40)), 0, u"（位置 0x18）"},
        {"end inside entry 2", changed(kNewer, 0x18, u32(0x70)), 1, u"第 2 条（位置 0x64）"},
        {"end past the file", changed(kNewer, 0x18, u32(0x200)), 2, u"在 0x7E 处截断"},
        {"count too high", changed(kNewer, 0x1C, u32(3)), 2, u"（位置 0x1C）：条目数 3"},
        {"count too low", changed(kNewer, 0x1C, u32(1)), 1, u"（位置 0x1C）：条目数 1"},
        {"count huge", changed(kNewer, 0x1C, u32(0xFFFFFFFF)), 2, u"条目数 4294967295"},
        {"timestamp", changed(kNewer, 0x20, u32(1)), 2, u""},
        {"file cut in entry 2", kNewer.first(0x70), 1, u"第 2 条（位置 0x64）"},
        {"offset outside", changed(kNewer, 0x44, u32(0x100)), 1, u"第 2 条（位置 0x148）：偏移"},
        {"offset off the entry", changed(kNewer, 0x44, u32(0x1)), 1,
         u"第 2 条（位置 0x49）：条目头"},
        {"first header size", changed(kNewer, 0x64, u16(0x11)), 1, u"第 2 条（位置 0x64）：条目头"},
        {"second header size", changed(kNewer, 0x66, u16(0x08)), 1,
         u"第 2 条（位置 0x64）：条目头"},
        {"phrase offset in the code", changed(kNewer, 0x68, u16(0x18)), 1, u"编码的结尾"},
        {"phrase offset in the header", changed(kNewer, 0x68, u16(0x02)), 1, u"短语的位置"},
        {"phrase offset past the end", changed(kNewer, 0x68, u16(0xFF)), 1, u"短语的位置"},
        {"position 0", changed(kNewer, 0x6A, u16(0x0600)), 1, u"候选位置 0"},
        {"position 10", changed(kNewer, 0x6A, "\x0a"), 1, u"候选位置 10"},
        {"phrase flag", changed(kNewer, 0x6B, "\x07"), 2, u""},
        {"unused bytes", changed(kNewer, 0x6C, "\x01\x02\x03\x04\x05\x06\x07\x08"), 2, u""},
        {"code without its end", changed(kNewer, 0x78, "x"), 1, u"编码的结尾"},
        {"phrase without its end", changed(kNewer, 0x7C, "A"), 1, u"没有结尾"},
        {"empty code", changed(changed(kNewer, 0x68, u16(0x12)), 0x74, u16(0)), 1, u"编码为空"},
        {"lone surrogate", changed(kNewer, 0x7A, u16(0xD800)), 1, u"代理项"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MicrosoftPhraseRead read = readMicrosoftPhrases(c.bytes);
        EXPECT_EQ(read.entries.size(), c.entries);
        const QString problem = QString::fromUtf16(c.problem);
        if (problem.isEmpty())
            EXPECT_EQ(read.problem, QString());
        else
            EXPECT_TRUE(read.problem.contains(problem)) << read.problem.toStdString();
        // Whatever was read is what the file holds.
        for (qsizetype i = 0; i < read.entries.size(); ++i)
            EXPECT_EQ(read.entries[i], readMicrosoftPhrases(kNewer).entries[i]);
    }
}

// An offset table that points at the same entry again and again: a file of a few hundred
// kilobytes would give gigabytes of phrases. The entries may take no more bytes than the
// entry area holds, so the reading stops at the first repeat, before its phrase is copied.
TEST(MicrosoftPhrases, OffsetsThatPointAtTheSameBytesAgainStopTheReading)
{
    const struct {
        const char* name;
        qsizetype phraseLength;
        int offsets;
    } cases[] = {
        {"a long phrase many times", 20000, 200},
        {"a short phrase a hundred thousand times", 2, 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line =
            "长" + std::string(static_cast<std::size_t>(c.phraseLength), 'x') + "\tab\t3\n";
        const QByteArray one = renderMicrosoftPhrases({line}, 0).bytes;
        // The one entry's area, behind an offset table of `offsets` zeros.
        const QByteArray area = one.sliced(0x44);
        QByteArray file = one.first(0x40) + QByteArray(4 * c.offsets, '\0') + area;
        const auto put = [&](qsizetype at, quint32 value) {
            file.replace(at, 4, QByteArray(reinterpret_cast<const char*>(&value), 4));
        };
        const auto start = static_cast<quint32>(0x40 + 4 * c.offsets);
        put(0x14, start);
        put(0x18, start + static_cast<quint32>(area.size()));
        put(0x1C, static_cast<quint32>(c.offsets));

        const MicrosoftPhraseRead read = readMicrosoftPhrases(file);
        ASSERT_EQ(read.entries.size(), 1);
        EXPECT_EQ(read.entries[0].text.size(), c.phraseLength + 1);
        EXPECT_TRUE(read.problem.startsWith(u"微软用户自定义短语文件第 2 条"_s))
            << read.problem.toStdString();
        EXPECT_TRUE(read.problem.contains(u"重叠"_s)) << read.problem.toStdString();
    }
}
