// Merging another computer's copy three ways: what changed there comes here, what changed
// here stays, a change on both sides is a conflict; the first merge only adds.

#include "phrases/sync_merge.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace tovalune;

namespace {

// Cases write their lines without an end; the newline is added here, so a case ending in a CR
// becomes a CRLF line.
PhraseLines table(const std::vector<std::string>& lines)
{
    PhraseLines result;
    for (const std::string& line : lines)
        result.append(line + "\n");
    return result;
}

// What Rime reads of a table once it is saved: the last line of each key.
std::map<std::string, std::string> entries(const PhraseLines& lines, CleanupMode mode)
{
    // Lines for which keptFields gives nothing take no part. The key is the code alone, or text
    // and code together when all entries are kept: "甲\ta\t1" followed by "乙\ta\t2" leaves one
    // entry under OnePerCode, the second, but two under KeepAllEntries.
    std::map<std::string, std::string> result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<PhraseFields> fields = keptFields(lines[i], mode);
        if (!fields)
            continue;
        std::string key(fields->code);
        if (mode == CleanupMode::KeepAllEntries)
            key = std::string(fields->text) + "\t" + key;
        // Line ends are stripped so that tables differing only in LF or CRLF compare equal.
        std::string line(lines[i]);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // Assignment, not insert: a later line must overwrite an earlier one with the same key.
        result[key] = line;
    }
    return result;
}

// One tick per row in the order of the rows, the form in which applySyncRows takes the user's
// choice; this stands for a user who changes none of them.
std::vector<bool> defaults(const std::vector<SyncRow>& rows)
{
    std::vector<bool> ticked;
    for (const SyncRow& row : rows)
        ticked.push_back(row.tickedByDefault);
    return ticked;
}

// An empty string for theirs or ours means that side has no line for the entry.
struct Expected {
    SyncStatus status;
    std::string theirs;
    std::string ours;
};

// A case without a base is a first merge. Its lines go through table(), so they carry no newline,
// and neither do the lines expected in the rows.
struct SyncCase {
    const char* name;
    std::optional<std::vector<std::string>> base;
    std::vector<std::string> theirs;
    std::vector<std::string> ours;
    std::vector<Expected> rows;
};

class SyncCases : public ::testing::TestWithParam<SyncCase> {};

TEST_P(SyncCases, GiveTheirStatuses)
{
    const SyncCase& c = GetParam();
    const std::optional<PhraseLines> base =
        c.base ? std::optional<PhraseLines>(table(*c.base)) : std::nullopt;
    const std::vector<SyncRow> rows =
        compareForSync(base, table(c.theirs), table(c.ours), CleanupMode::OnePerCode);
    // An assertion that stops the test, since the loop indexes both lists by the same i.
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].status, c.rows[i].status);
        EXPECT_EQ(rows[i].theirs, c.rows[i].theirs);
        EXPECT_EQ(rows[i].ours, c.rows[i].ours);
        // Added, Modified and Deleted rows start ticked. A conflict waits for the user, and a
        // present entry has nothing to bring over.
        EXPECT_EQ(rows[i].tickedByDefault,
                  rows[i].status != SyncStatus::Conflict && rows[i].status != SyncStatus::Present);
    }
}

// Rows follow the order of their table, with deletions after them, as 丁 before 乙 shows in the
// second case. An entry that differs from the base only on this side gives no row: in the third
// case 甲 was changed, 乙 removed and 戊 added here, and the list is empty. In the last case 乙 was
// replaced there and removed here, which is a conflict with an empty line for ours. Without a
// base, 丁 standing only here gives no row either.
INSTANTIATE_TEST_SUITE_P(
    Statuses, SyncCases,
    ::testing::Values(SyncCase{"FirstMergeOnlyAdds",
                               std::nullopt,
                               {"甲\ta\t1", "乙\tb\t1", "丙\tc\t1"},
                               {"甲\ta\t1", "乙\tb\t9", "丁\td\t1"},
                               {{SyncStatus::Present, "甲\ta\t1", "甲\ta\t1"},
                                {SyncStatus::Conflict, "乙\tb\t1", "乙\tb\t9"},
                                {SyncStatus::Added, "丙\tc\t1", ""}}},
                      SyncCase{"ChangesThereComeHere",
                               std::vector<std::string>{"甲\ta\t1", "乙\tb\t1", "丙\tc\t1"},
                               {"甲\ta\t5", "丙\tc\t1", "丁\td\t1"},
                               {"甲\ta\t1", "乙\tb\t1", "丙\tc\t1"},
                               {{SyncStatus::Modified, "甲\ta\t5", "甲\ta\t1"},
                                {SyncStatus::Present, "丙\tc\t1", "丙\tc\t1"},
                                {SyncStatus::Added, "丁\td\t1", ""},
                                {SyncStatus::Deleted, "", "乙\tb\t1"}}},
                      SyncCase{"ChangesHereStay",
                               std::vector<std::string>{"甲\ta\t1", "乙\tb\t1"},
                               {"甲\ta\t1", "乙\tb\t1"},
                               {"甲\ta\t7", "戊\te\t1"},
                               {}},
                      SyncCase{"BothSidesChangedAreConflicts",
                               std::vector<std::string>{"甲\ta\t1", "乙\tb\t1"},
                               {"甲\ta\t2", "己\tb\t1"},
                               {"甲\ta\t3"},
                               {{SyncStatus::Conflict, "甲\ta\t2", "甲\ta\t3"},
                                {SyncStatus::Conflict, "己\tb\t1", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// 甲 is in the base and on both sides, 乙 is missing from the base but was added identically on
// both. Neither needs anything done, so both are Present and not conflicts.
TEST(SyncMerge, AnEntryTheSameOnBothSidesIsPresentWithBothLines)
{
    const std::vector<SyncRow> rows =
        compareForSync(table({"甲\ta\t1"}), table({"甲\ta\t1", "乙\tb\t1"}),
                       table({"甲\ta\t1\r", "乙\tb\t1"}), CleanupMode::KeepAllEntries);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].status, SyncStatus::Present) << "a CR line end says the same entry";
    EXPECT_EQ(rows[1].status, SyncStatus::Present) << "added on both sides alike";
    EXPECT_FALSE(rows[0].tickedByDefault);
}

// Random tables over few codes, so that codes collide: whatever the tables, applying the
// default ticks keeps every change made here, brings every change made there that does
// not clash with one made here, and never deletes on a first merge.
TEST(SyncMerge, DefaultTicksKeepChangesHereAndBringChangesThere)
{
    // The mode changes what counts as one entry, so every seed runs under both. The seed in the
    // trace is enough to repeat a failing table.
    for (const CleanupMode mode : {CleanupMode::OnePerCode, CleanupMode::KeepAllEntries}) {
        for (unsigned seed = 1; seed <= 300; ++seed) {
            SCOPED_TRACE(seed);
            std::mt19937 random(seed);
            // Gives 0 to n-1, and n must not be 0; the one call with a size for n first checks
            // that the list is not empty.
            const auto pick = [&](int n) { return int(random() % unsigned(n)); };
            // Up to seven lines with three texts, five codes and three weights, so repeated codes
            // and repeated text and code pairs are common.
            const auto randomTable = [&] {
                std::vector<std::string> lines;
                const int count = pick(8);
                for (int i = 0; i < count; ++i)
                    lines.push_back(std::string(1, char('p' + pick(3))) + "\t" +
                                    std::string(1, char('a' + pick(5))) + "\t" +
                                    std::to_string(pick(3)));
                return lines;
            };
            // Each side starts from the base and changes a little.
            const std::vector<std::string> baseLines = randomTable();
            // Drops at most one base line, then half the time appends about a third of a fresh
            // random table. As the last line of a key counts, an appended line with a known key
            // acts as a modification, and one with a new key as an addition.
            const auto changed = [&] {
                std::vector<std::string> lines = baseLines;
                if (!lines.empty() && pick(2))
                    lines.erase(lines.begin() + pick(int(lines.size())));
                if (pick(2))
                    for (const std::string& line : randomTable())
                        if (pick(3) == 0)
                            lines.push_back(line);
                return lines;
            };
            const PhraseLines base = table(baseLines);
            const PhraseLines theirs = table(changed());
            const PhraseLines ours = table(changed());
            // All three sides are reduced to what counts under the mode before comparing, so a
            // duplicate that is overridden anyway is not taken for a change.
            const auto b = entries(base, mode);
            const auto t = entries(theirs, mode);
            const auto o = entries(ours, mode);

            const std::vector<SyncRow> rows = compareForSync(base, theirs, ours, mode);
            const auto merged = entries(applySyncRows(ours, rows, defaults(rows)), mode);
            // Keys of the base are included too, so that an entry deleted on one side or on both
            // is checked as well.
            std::set<std::string> keys;
            for (const auto* side : {&b, &t, &o})
                for (const auto& [key, line] : *side)
                    keys.insert(key);
            for (const std::string& key : keys) {
                SCOPED_TRACE(key);
                // A missing entry becomes an empty optional, which differs from any line; a
                // deletion thus counts as a change like any other.
                const auto at = [&](const std::map<std::string, std::string>& side) {
                    const auto found = side.find(key);
                    return found == side.end() ? std::optional<std::string>()
                                               : std::optional<std::string>(found->second);
                };
                const auto changedHere = at(o) != at(b);
                const auto changedThere = at(t) != at(b);
                // When both sides changed, this side's entry is expected: either they clash and
                // the conflict is left unticked, or both made the same change and the two are
                // equal. Their entry is expected only where they alone changed it, and if they
                // deleted it, it must be gone here.
                if (changedHere || !changedThere)
                    EXPECT_EQ(at(merged), at(o)) << "this side stands";
                else
                    EXPECT_EQ(at(merged), at(t)) << "their change comes here";
            }

            // The same two tables again, now with no base to tell a deletion from an entry never
            // seen. Nothing may therefore be removed or replaced here.
            const std::vector<SyncRow> first = compareForSync(std::nullopt, theirs, ours, mode);
            const auto firstMerged = entries(applySyncRows(ours, first, defaults(first)), mode);
            for (const auto& [key, line] : o)
                EXPECT_EQ(firstMerged.at(key), line) << "a first merge changes nothing here";
            // Only the key is checked, not the line: where both sides hold the key with different
            // lines, the conflict stays unticked and this side's line remains.
            for (const auto& [key, line] : t)
                EXPECT_TRUE(firstMerged.count(key)) << "and brings what is missing";
        }
    }
}

} // namespace
