// The clean-up after one changed line, against the whole-table clean-up and rendering, on
// random tables whose few codes and texts keep colliding.

#include "phrases/clean_table.h"
#include "phrases/phrase_file.h"
#include "phrases/table_cleanup.h"

#include <gtest/gtest.h>

#include <random>

using namespace tovalune;

namespace {

class RandomLines {
public:
    explicit RandomLines(std::uint32_t seed)
        : m_random(seed)
    {
    }

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    template <std::size_t N> const char* pick(const char* const (&choices)[N])
    {
        return choices[below(static_cast<int>(N))];
    }

    std::string line()
    {
        // Few codes and texts: most new lines share a code or an entry with another.
        static const char* const texts[] = {"A", "B", "中文", "词 12", "\xe3\x80\x80缩进", "#注"};
        static const char* const codes[] = {"a", "b", "ab", "abcdefgh", "", "abcdefgi"};
        static const char* const weights[] = {"1", "3", "5", "0"};
        const std::string text = pick(texts);
        const std::string code = pick(codes);
        const std::string weight = pick(weights);
        switch (below(14)) {
        case 0:
            return "\n";
        case 1:
            return " \xe3\x80\x80\n";
        case 2:
            return "# comment " + std::to_string(below(3)) + "\n";
        case 3:
            // Two fields: an entry only when everything is kept.
            return text + "\t" + code + "\n";
        case 4:
            return text + "\t" + code + "\t" + weight + "\t" + weight + "\n";
        case 5:
            // Trimming takes the first TAB: the code is in the text's place.
            return "\t" + code + "\t" + weight + "\t\n";
        case 6:
            return " " + text + "\t" + code + "\t" + weight + "  \n";
        default:
            return text + "\t" + code + "\t" + weight + "\n";
        }
    }

private:
    std::mt19937 m_random;
};

std::string describe(const PhraseLines& lines)
{
    std::string all;
    for (const std::string& line : lines.toStdStrings())
        all += "[" + line + "]";
    return all;
}

} // namespace

TEST(CleanTable, OneChangedLineCleansUpAsTheWholeTable)
{
    const QStringList header = fixedHeaderLines();
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomLines random(seed);
        const CleanupMode mode =
            seed % 2 == 0 ? CleanupMode::KeepAllEntries : CleanupMode::OnePerCode;
        PhraseLines table;
        for (int i = random.below(30); i > 0; --i)
            table.append(random.line());
        cleanUpForSave(table, mode);
        CleanTable clean(table, mode, renderPhraseFile(header, table));
        for (int step = 0; step < 25; ++step) {
            const std::string before = describe(table);
            // Deletions first (they keep a table clean), then at most one line replaced,
            // added or put in, as between two saves of the window.
            for (int i = random.below(3) == 0 ? random.below(3) : 0; i > 0 && !table.isEmpty();
                 --i) {
                const qsizetype row = random.below(static_cast<int>(table.size()));
                ASSERT_TRUE(clean.beforeRemove(table, row));
                table.removeAt(row);
            }
            const int change = random.below(3);
            if (change == 1 && !table.isEmpty()) {
                const qsizetype row = random.below(static_cast<int>(table.size()));
                ASSERT_TRUE(clean.beforeReplace(table, row));
                table.replace(row, random.line());
                // A second changed line is more than this knows.
                EXPECT_FALSE(clean.beforeAppend(table));
            } else if (change == 2) {
                ASSERT_TRUE(clean.beforeAppend(table));
                table.append(random.line());
            } else if (random.below(2) == 0) {
                // A line put back inside the table, as an undo of a deletion does.
                const qsizetype row = random.below(static_cast<int>(table.size()) + 1);
                ASSERT_TRUE(clean.beforeInsert(table, row));
                table.replaceRange(row, 0, PhraseLines{std::string_view(random.line())});
            }
            SCOPED_TRACE("step " + std::to_string(step) + " from " + before + " to " +
                         describe(table));
            const qsizetype changedSize = table.size();
            PhraseLines whole = table;
            const std::vector<qsizetype> kept = cleanUpForSave(whole, mode);
            const bool keepsEveryLine = clean.keepsEveryLine(table);
            const std::optional<OneLineCleanup> cleanup = clean.cleanUp(table);
            ASSERT_TRUE(cleanup.has_value());
            ASSERT_EQ(table.toStdStrings(), whole.toStdStrings());
            EXPECT_EQ(keepsEveryLine, kept.size() == static_cast<std::size_t>(changedSize));
            for (qsizetype old = 0; old < changedSize; ++old)
                EXPECT_EQ(cleanup->positionAfter(old), positionAfterRebuild(old, kept)) << old;
            ASSERT_NE(clean.rendering(), nullptr);
            ASSERT_EQ(*clean.rendering(), renderPhraseFile(header, table));
        }
    }
}

TEST(CleanTable, LinesThatAreNotOneLineEachAreRenderedWhole)
{
    const QStringList header = fixedHeaderLines();
    // A file's last line without its LF, and a line that holds an LF of its own (a merge
    // can append one): neither renders as the line with CR before its LF.
    for (const char* odd : {"C\tc\t1", "D\td\n1\tx\t1\n"}) {
        SCOPED_TRACE(odd);
        PhraseLines table{"A\ta\t1\n", "B\tb\t1\n"};
        CleanTable clean(table, CleanupMode::OnePerCode, renderPhraseFile(header, table));
        ASSERT_NE(clean.rendering(), nullptr);
        ASSERT_TRUE(clean.beforeAppend(table));
        table.append(odd);
        ASSERT_TRUE(clean.cleanUp(table).has_value());
        EXPECT_EQ(clean.rendering(), nullptr);
        PhraseLines withOdd{"A\ta\t1\n", "B\tb\t1\n", odd};
        CleanTable cleanWithOdd(withOdd, CleanupMode::OnePerCode,
                                renderPhraseFile(header, withOdd));
        ASSERT_TRUE(cleanWithOdd.beforeRemove(withOdd, 0));
        EXPECT_EQ(cleanWithOdd.rendering(), nullptr);
    }
}
