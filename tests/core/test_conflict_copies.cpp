// The copies cloud drives leave beside the table when two computers changed it at once:
// told apart by name from other tables and the program's own files, and by content from
// files that hold no phrases.

#include "phrases/conflict_copies.h"
#include "support/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tovalune;
using namespace Qt::StringLiterals;
using tovalune::testing::TempDir;

namespace {

struct NameCase {
    const char16_t* candidate;
    bool isCopy;
};

TEST(ConflictCopies, AreKnownByName)
{
    const NameCase cases[] = {
        {u"custom_phrase (1).txt", true},                                   // Google Drive
        {u"custom_phrase 2.txt", true},                                     // iCloud
        {u"custom_phrase-DESKTOP-ABC.txt", true},                           // OneDrive
        {u"custom_phrase.sync-conflict-20261217-101010-ABCDEFG.txt", true}, // Syncthing
        {u"custom_phrase (王's conflicted copy 2026-12-17).txt", true},     // Dropbox
        {u"custom_phrase（冲突副本）.txt", true},
        {u"custom_phrase_冲突副本_2026.txt", true},
        {u"Custom_Phrase (1).TXT", true},     // Windows
        {u"custom_phrase.txt", false},        // the table
        {u"custom_phrase_double.txt", false}, // another table
        {u"custom_phraseology.txt", false},
        {u"custom_phrase (1).yaml", false},
        {u"my custom_phrase (1).txt", false},
        {u"custom_phrase.txt.AbCdEf", false}, // an unfinished write of the program's own
        {u"custom_phrase.txt.bak", false},
    };
    for (const NameCase& c : cases) {
        const QString candidate = QString::fromUtf16(c.candidate);
        EXPECT_EQ(isConflictCopyName(u"custom_phrase.txt"_s, candidate), c.isCopy)
            << candidate.toStdString();
    }
}

TEST(ConflictCopies, BesideTheTableAreTheFilesHoldingPhrases)
{
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path(u"rime"_s)));
    const QString table = dir.write(u"rime/custom_phrase.txt"_s, "甲\ta\t1\n");
    dir.write(u"rime/custom_phrase (1).txt"_s, "# Rime table\r\n乙\tb\t1\r\n");
    QByteArray utf16("\xfe\xff");
    for (const QChar c : u"丙\tc\t1\n"_s) {
        utf16.append(char(c.unicode() >> 8));
        utf16.append(char(c.unicode() & 0xff));
    }
    dir.write(u"rime/custom_phrase 2.txt"_s, utf16);
    dir.write(u"rime/custom_phrase 3.txt"_s, "just a note, no phrases\n");
    dir.write(u"rime/custom_phrase_double.txt"_s, "丁\td\t1\n");
    ASSERT_TRUE(QDir().mkpath(dir.path(u"rime/custom_phrase (4).txt"_s))); // a folder
    EXPECT_EQ(conflictCopiesBeside(table), (QStringList{dir.path(u"rime/custom_phrase (1).txt"_s),
                                                        dir.path(u"rime/custom_phrase 2.txt"_s)}));
}

} // namespace
