/*
 * Checks how the phrase file's bytes become a table and how a table becomes bytes again. Reading
 * takes the first five lines as the header's place, delivers line ends as LF, merges exact repeats
 * and throws Failure on invalid UTF-8. Writing puts a header in front and ends lines with CR LF,
 * so a file is normalised by its first trip through both and stays the same afterwards. The last
 * tests cover what reading reports as left out and how table lines are traced back to line numbers
 * in the file, which count from 1.
 */
#include "base/atomic_file.h"
#include "base/failure.h"
#include "phrases/phrase_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace tovalune;
using tovalune::testing::TempDir;
using Lines = std::vector<std::string>;

namespace {

const QByteArray kHeader = "# Rime table\n# coding: utf-8\n#@/db_name  custom_phrase.txt\n"
                           "#@/db_type\ttabledb\n# no comment\n";

Lines parse(const QByteArray& bytes)
{
    return parsePhraseFile(bytes).toStdStrings();
}

} // namespace

TEST(PhraseFileReading, LineEndsAreDeliveredAsLf)
{
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"LF", "a\tx\t1\nb\ty\t2\n"},
        {"CR LF", "a\tx\t1\r\nb\ty\t2\r\n"},
        {"CR", "a\tx\t1\rb\ty\t2\r"},
        {"mixed", "a\tx\t1\r\nb\ty\t2\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray header = kHeader;
        // The header gets CR LF only when the body has it, so the CR case is a file with LF in its
        // header and CR below. CR LF has to count as one end, or a blank line would appear after
        // each entry.
        header.replace("\n", c.body.contains("\r\n") ? "\r\n" : "\n");
        EXPECT_EQ(parse(header + c.body), (Lines{"a\tx\t1\n", "b\ty\t2\n"}));
    }
}

TEST(PhraseFileReading, ParagraphSeparatorStaysInsideItsLine)
{
    // The literal is cut before B because B is a hex digit and would otherwise be read as part of
    // the \x80 escape.
    EXPECT_EQ(parse(kHeader + "A\xe2\x80\xa9\xe3\x80\x80\xe3\x80\x80"
                              "B\tc\t3\n"),
              (Lines{"A\xe2\x80\xa9\xe3\x80\x80\xe3\x80\x80"
                     "B\tc\t3\n"}));
}

TEST(PhraseFileReading, ExactDuplicatesAreDroppedFirstKept)
{
    // Several blank lines collapse into one; the last line without LF differs from its
    // twin with one, so both stay.
    EXPECT_EQ(parse(kHeader + "a\tx\t1\n\n\nb\ty\t2\na\tx\t1\n\na\tx\t1"),
              (Lines{"a\tx\t1\n", "\n", "b\ty\t2\n", "a\tx\t1"}));
}

TEST(PhraseFileReading, HeaderVariants)
{
    const struct {
        const char* name;
        QByteArray file;
        Lines expected;
    } cases[] = {
        {"empty file", "", {}},
        {"header only", kHeader, {}},
        {"five lines or fewer", "# a\n# b\n", {}},
        {"byte-order mark reads like no mark",
         "\xef\xbb\xbf" + kHeader + "a\tx\t1\n",
         {"a\tx\t1\n"}},
        {"another header is dropped all the same",
         "# x\n# y\n#@/db_name\tother.txt\n#@/db_type  tabledb\n# z\na\tx\t1\n",
         {"a\tx\t1\n"}},
        // A file without a header keeps its first entries.
        {"no header", "a\tx\t1\nb\ty\t2\nc\tz\t3\n", {"a\tx\t1\n", "b\ty\t2\n", "c\tz\t3\n"}},
        {"header partly missing",
         "# Rime table\na\tx\t1\n\nb\ty\t2\n# comment\nc\tz\t3\n",
         {"a\tx\t1\n", "b\ty\t2\n", "c\tz\t3\n"}},
        {"a comment after the header stays",
         kHeader + "# note\na\tx\t1\n",
         {"# note\n", "a\tx\t1\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.file), c.expected);
    }
}

TEST(PhraseFileReading, InvalidUtf8NamesTheLineAndFails)
{
    const struct {
        const char* name;
        QByteArray file;
        const char* line;
    } cases[] = {
        {"inside", kHeader + "a\tx\t1\nb\xff\ty\t2\n", "第 7 行"},
        {"at the very end", kHeader + "a\tx\t1\n\xe4\xb8", "第 7 行"},
        {"encoded surrogate", kHeader + "\xed\xa0\x80\tx\t1\n", "第 6 行"},
        {"UTF-16 with a byte-order mark", QByteArray("\xff\xfe#\0 \0R\0", 8), "第 1 行"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parsePhraseFile(c.file);
            // Reached only if the parser returned normally; without it a file that was wrongly
            // accepted would pass the test.
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_TRUE(failure.description().contains(QString::fromUtf8(c.line)))
                << failure.description().toStdString();
        }
    }
}

TEST(PhraseFileReading, MissingFileAndDirectoryFail)
{
    TempDir dir;
    EXPECT_THROW(readPhraseFile(dir.path(QStringLiteral("missing.txt"))), Failure);
    EXPECT_THROW(readPhraseFile(dir.path(QString())), Failure);
}

TEST(PhraseFileReading, ReadsEveryByteWhateverTheAnnouncedSize)
{
    TempDir dir;
    // Larger than one large page, so the read goes into an advised buffer.
    QByteArray big = kHeader;
    // The running number makes each line different, so a block read twice or put in the wrong
    // place would show in the comparison.
    for (int i = 0; big.size() < 5 * 1024 * 1024; ++i)
        big += "phrase\tcode" + QByteArray::number(i) + "\t1\n";
    const QString path = dir.write(QStringLiteral("big.txt"), big);
    EXPECT_EQ(readWholeFile(path), big);

#if defined(Q_OS_LINUX)
    // A file that announces no size still has its content read.
    EXPECT_TRUE(readWholeFile(QStringLiteral("/proc/self/status")).contains("VmRSS"));
#endif
}

TEST(PhraseFileReading, NulBytesStayInsideTheirLine)
{
    // The length 8 is given on both sides because a string built from the bare literal would end
    // at the NUL.
    EXPECT_EQ(parse(kHeader + QByteArray("a\0b\tx\t1\n", 8)),
              (Lines{std::string("a\0b\tx\t1\n", 8)}));
}

TEST(PhraseFileWriting, HeaderThenLinesWithCrLfAndAFinalLineEnd)
{
    const PhraseLines lines{"a\tx\t1\n", "last\ty\t2"};
    EXPECT_EQ(renderPhraseFile(fixedHeaderLines(), lines),
              QByteArray("# Rime table\r\n# coding: utf-8\r\n#@/db_name  custom_phrase.txt\r\n"
                         "#@/db_type\ttabledb\r\n# no comment\r\na\tx\t1\r\nlast\ty\t2\r\n"));
    QByteArray headerOnly = kHeader;
    headerOnly.replace("\n", "\r\n");
    // An empty table still gives the complete header, and nothing after it.
    EXPECT_EQ(renderPhraseFile(fixedHeaderLines(), {}), headerOnly);
}

// Lines put together by a caller may hold several LFs, be empty or lack their end, and so
// may header lines; each LF is written as CR LF and each line ends, however many there are.
TEST(PhraseFileWriting, EveryLfBecomesCrLfWhateverTheLinesHold)
{
    PhraseLines manyLfs;
    QByteArray manyLfsWritten;
    for (int i = 0; i < 5000; ++i) {
        // Four LFs in 8 bytes become 12 bytes, and no further end is added because the line
        // already has one. Room reckoned at one extra byte per line would be too small: 45000
        // bytes for the 60000 written.
        manyLfs.append("a\n\nb\tc\n\n");
        manyLfsWritten += "a\r\n\r\nb\tc\r\n\r\n";
    }
    // An empty line still yields one CR LF, and a line of two LFs yields two, not three: an end is
    // added only where the last character is not an LF.
    const struct {
        const char* name;
        QStringList header;
        PhraseLines lines;
        QByteArray expected;
    } cases[] = {
        {"header lines without their end, an empty one",
         {QStringLiteral("# a"), QString(), QStringLiteral("# b\n# c\n")},
         {"x\ty\t1\n"},
         "# a\r\n\r\n# b\r\n# c\r\nx\ty\t1\r\n"},
        {"empty lines and a line of LFs", {}, {"", "\n\n", "z"}, "\r\n\r\n\r\nz\r\n"},
        {"many lines of several LFs", {}, manyLfs, manyLfsWritten},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(renderPhraseFile(each.header, each.lines), each.expected);
    }
}

TEST(PhraseFileWriting, ReadWriteReadWriteIsByteIdentical)
{
    TempDir dir;
    const QString path =
        dir.write(QStringLiteral("in.txt"), "# other\n#\n#\n#\n#\r\n中文\tyyyy\t3\r\nA\xe2\x80\xa9"
                                            "B\tab\t1\rno end\tq\t9");
    const QString first = dir.path(QStringLiteral("first.txt"));
    const QString second = dir.path(QStringLiteral("second.txt"));
    // The first trip changes the bytes: the foreign header is replaced, the mixed ends become CR
    // LF and the last line gets its end. Only the second trip can be identical, so the two outputs
    // are compared with each other and not with the input.
    writePhraseFile(first, fixedHeaderLines(), readPhraseFile(path));
    writePhraseFile(second, fixedHeaderLines(), readPhraseFile(first));
    EXPECT_EQ(TempDir::read(first), TempDir::read(second));
    EXPECT_EQ(readPhraseFile(first).toStdStrings(), (Lines{"中文\tyyyy\t3\n",
                                                           "A\xe2\x80\xa9"
                                                           "B\tab\t1\n",
                                                           "no end\tq\t9\n"}));
}

TEST(PhraseFileWriting, FailureLeavesNoFileBehind)
{
    TempDir dir;
    EXPECT_THROW(writePhraseFile(dir.path(QStringLiteral("gone/x.txt")), fixedHeaderLines(), {}),
                 Failure);
    EXPECT_THROW(writePhraseFile(dir.path(QString()), fixedHeaderLines(), {}), Failure);
    // The missing parent directory must not be created on the way to the failure.
    EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("gone"))));
}

// What the reading rule leaves out, and whether the bytes are what writing their table
// gives (only then can an undo rebuild them from the table).
TEST(PhraseFileReading, ReportsWhatItLeftOutAndWhetherTheFileIsItsOwnRendering)
{
    const QByteArray rendered = renderPhraseFile(fixedHeaderLines(), {"a\tk\t1\n", "b\tj\t2\n"});
    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<qsizetype> skippedAsHeader;
        std::vector<qsizetype> mergedRepeats;
        bool isRendering;
    } cases[] = {
        {"written by this program", rendered, {}, {}, true},
        {"the header alone", renderPhraseFile(fixedHeaderLines(), {}), {}, {}, true},
        {"LF line ends", QByteArray(rendered).replace("\r\n", "\n"), {}, {}, false},
        {"a last line without its end", rendered.chopped(2), {}, {}, false},
        {"a byte-order mark", "\xEF\xBB\xBF" + rendered, {}, {}, false},
        {"an exact repeat", rendered + "b\tj\t2\r\n", {}, {8}, false},
        {"blank repeats are merged but not named", rendered + "\r\n\r\n", {}, {}, false},
        {"no header: non-entries in the header's place, comments and blanks unnamed",
         "x y 1\n# note\n\n  \nb\tj\t2\nb\tj\t2\n",
         {1},
         {6},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new report for each case, so line numbers from an earlier file cannot mix in.
        ReadingReport report;
        parsePhraseFile(c.bytes, report);
        std::vector<qsizetype> skipped;
        for (const NumberedLine& line : report.skippedAsHeader)
            skipped.push_back(line.fileLine);
        std::vector<qsizetype> merged;
        for (const NumberedLine& line : report.mergedRepeats)
            merged.push_back(line.fileLine);
        EXPECT_EQ(skipped, c.skippedAsHeader);
        EXPECT_EQ(merged, c.mergedRepeats);
        EXPECT_EQ(report.isRendering, c.isRendering);
    }
}

TEST(PhraseFileLines, EachLineIsNumberedWhereTheFileHoldsIt)
{
    // Lines 1-5 the header's place (line 3 skipped as header), a blank line, an exact
    // repeat merged on reading, CR LF and LF mixed, a last line without its end.
    const QByteArray file = "# Rime table\r\n# coding: utf-8\r\nstray\r\n#@/db_type\ttabledb\r\n"
                            "# no comment\r\n"
                            "甲\tjia\t1\r\n" // 6
                            "\r\n"           // 7
                            "甲\tjia\t1\r\n" // 8: merged
                            "乙\tyi\t2\n"    // 9
                            "# stray\r\n"    // 10
                            "丙\tbing\t3";   // 11
    const PhraseLines read = parsePhraseFile(file);
    EXPECT_EQ(fileLineNumbers(read, file), (std::vector<qsizetype>{6, 7, 9, 10, 11}));
    const struct {
        const char* name;
        PhraseLines lines;
        std::vector<qsizetype> numbers;
    } cases[] = {
        {"a deletion not yet saved", {"甲\tjia\t1\n", "丙\tbing\t3"}, {6, 11}},
        {"a line the file does not hold",
         {"甲\tjia\t1\n", "丁\tding\t1\n", "乙\tyi\t2\n"},
         {6, 0, 9}},
        // The header's lines are found after the line before them, not at the top.
        {"a line moved before another", {"乙\tyi\t2\n", "甲\tjia\t1\n"}, {9, 0}},
        {"the same text twice, each in its place", {"甲\tjia\t1\n", "甲\tjia\t1\n"}, {6, 8}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileLineNumbers(c.lines, file), c.numbers);
    }
}
