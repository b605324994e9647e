#include "editor/format_text.h"
#include "phrases/custom_phrase_export.h"
#include "phrases/merge_review.h"
#include "phrases/microsoft_phrases.h"
#include "phrases/text_replacements.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tovalune;

namespace {

PhraseLines fixtureTable()
{
    return {"中国\tzg\t3\n", "人民\trm\t3\n", "人们\trm\t2\n", "# 注释\n", "丙\tbt\n"};
}

// Codes for a word list: the known words have one, any other word names its first
// character.
ReviewRules rules(CleanupMode mode)
{
    ReviewRules r;
    r.mode = mode;
    r.defaultWeight = 3;
    r.codeFor = [](QStringView text, QString& why) -> std::optional<QString> {
        if (text == u"中国")
            return u"khlg"_s;
        if (text == u"新词")
            return u"uyyn"_s;
        why = u"「%1」不在五笔码表中"_s.arg(text.first(1));
        return std::nullopt;
    };
    r.formatLines = [](QStringView text) { return format_text(text, 3); };
    return r;
}

MergeReview reviewed(const QString& source, SourceFormat format, CleanupMode mode,
                     const PhraseLines& table = fixtureTable())
{
    MergeReview review(table, rules(mode));
    review.start(source, format);
    int steps = 0;
    // Small steps, as the window takes them.
    while (!review.step(2) && steps++ < 10000) {
    }
    EXPECT_TRUE(review.isComplete());
    EXPECT_EQ(review.progressPercent(), 100);
    return review;
}

struct RowCase {
    QString text;
    QString code;
    QString weight;
    ReviewStatus status;
    QString reason;
    bool ticked;
};

void expectRows(const MergeReview& review, const std::vector<RowCase>& expected)
{
    ASSERT_EQ(review.rows().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const ReviewRow& row = review.rows()[i];
        EXPECT_EQ(row.text, expected[i].text);
        EXPECT_EQ(row.code, expected[i].code);
        EXPECT_EQ(row.weight, expected[i].weight);
        EXPECT_EQ(row.status, expected[i].status);
        EXPECT_EQ(review.reason(static_cast<qsizetype>(i)), expected[i].reason);
        EXPECT_EQ(row.ticked, expected[i].ticked);
    }
}

const QString kCustomSource = u"; 其他输入法的自定义短语\n"
                              "zg,1=中国\n"
                              "rm,2=人才\n"
                              "xc,1=新词\n"
                              "xc,1=新词\n"
                              "gb,-1=关闭\n"
                              "rq,1=#$year年\n"
                              "坏行\n"
                              "qm,1=\n张三\n电话\n"
                              "tb,1=\"a\tb\"\n"
                              "bt,1=丁\n"_s;

} // namespace

TEST(MergeReview, StatusOfEachRowInEitherCleanUp)
{
    // Unticked, the entry is not added and the table keeps its texts, whatever the
    // clean-up.
    const QString sameCodeReplaced =
        u"此编码已有「人民」「人们」；未勾选，不添加（勾选则替换原有的）"_s;
    const QString sameCodeKept =
        u"此编码已有「人民」「人们」；未勾选，不添加（勾选则两者都保留）"_s;
    for (const CleanupMode mode : {CleanupMode::OnePerCode, CleanupMode::KeepAllEntries}) {
        SCOPED_TRACE(mode == CleanupMode::OnePerCode ? "one per code" : "keep all");
        const bool keepAll = mode == CleanupMode::KeepAllEntries;
        const MergeReview review = reviewed(kCustomSource, SourceFormat::CustomPhrase, mode);
        expectRows(
            review,
            {
                {u"中国"_s, u"zg"_s, u"3"_s, ReviewStatus::Existing, u"短语表中已有"_s, false},
                {u"人才"_s, u"rm"_s, u"3"_s, ReviewStatus::SameCode,
                 keepAll ? sameCodeKept : sameCodeReplaced, false},
                {u"新词"_s, u"xc"_s, u"3"_s, ReviewStatus::New, {}, true},
                {u"新词"_s, u"xc"_s, u"3"_s, ReviewStatus::Existing, u"与源文件第 4 行重复"_s,
                 false},
                {u"关闭"_s, u"gb"_s, u"3"_s, ReviewStatus::SwitchedOff,
                 u"顺序为负数，原输入法中已停用"_s, false},
                {u"#$year年"_s, u"rq"_s, u"3"_s, ReviewStatus::Unsupported,
                 u"计算短语（如日期），Rime 短语表不能保存"_s, false},
                {u"坏行"_s, {}, u"3"_s, ReviewStatus::Unsupported, u"无法识别的行"_s, false},
                // Formatted as a confirm in format mode 3 stores it.
                {u"张三\u2029\u3000\u3000电话"_s, u"qm"_s, u"3"_s, ReviewStatus::New, {}, true},
                {u"a\tb"_s, u"tb"_s, u"3"_s, ReviewStatus::Unsupported,
                 u"文本含有制表符或换行，短语表的一行放不下"_s, false},
                // A "text<TAB>code" line is an entry only when every entry is kept.
                {u"丁"_s, u"bt"_s, u"3"_s, keepAll ? ReviewStatus::SameCode : ReviewStatus::New,
                 keepAll ? u"此编码已有「丙」；未勾选，不添加（勾选则两者都保留）"_s : QString(),
                 !keepAll},
            });
        // 人才 ticked on rm would replace both texts the table holds there, and says so.
        MergeReview ticked = reviewed(kCustomSource, SourceFormat::CustomPhrase, mode);
        EXPECT_EQ(ticked.replacedEntries(), 0);
        ticked.setTicked(1, true);
        EXPECT_EQ(ticked.replacedEntries(), keepAll ? 0 : 2);
        EXPECT_EQ(ticked.reason(1), keepAll ? u"此编码已有「人民」「人们」，两者都保留"_s
                                            : u"此编码已有「人民」「人们」，添加后替换"_s);
        const MergeReview::Counts counts = review.counts();
        EXPECT_EQ(counts.of(ReviewStatus::Unsupported), 3);
        EXPECT_EQ(counts.of(ReviewStatus::SwitchedOff), 1);
        EXPECT_EQ(counts.ticked, keepAll ? 2 : 3);
    }
}

TEST(MergeReview, WordListGetsStandardCodesAndEditsReclassify)
{
    MergeReview review =
        reviewed(u"中国\n外星\n新词\n"_s, SourceFormat::WordList, CleanupMode::OnePerCode);
    expectRows(
        review,
        {
            {u"中国"_s, u"khlg"_s, u"3"_s, ReviewStatus::New, {}, true},
            {u"外星"_s, {}, u"3"_s, ReviewStatus::CannotCode, u"「外」不在五笔码表中"_s, false},
            {u"新词"_s, u"uyyn"_s, u"3"_s, ReviewStatus::New, {}, true},
        });
    // A row that cannot be ticked stays unticked.
    review.setTicked(1, true);
    EXPECT_FALSE(review.rows()[1].ticked);
    // Given a code it can be added, and is ticked.
    review.setCode(1, u" qjjt "_s);
    EXPECT_EQ(review.rows()[1].status, ReviewStatus::New);
    EXPECT_EQ(review.rows()[1].code, u"qjjt"_s);
    EXPECT_TRUE(review.rows()[1].ticked);
    // A code the table holds for another text.
    review.setCode(2, u"zg"_s);
    EXPECT_EQ(review.rows()[2].status, ReviewStatus::SameCode);
    // The code of an earlier row of the source: only one of them stays at the save.
    review.setCode(2, u"khlg"_s);
    EXPECT_EQ(review.rows()[2].status, ReviewStatus::SameCode);
    EXPECT_EQ(review.rows()[2].reason, u"源文件第 1 行也用此编码，两条都添加时只留后一条"_s);
    review.setWeight(0, u"9"_s);
    review.setTicked(2, false);
    EXPECT_EQ(review.linesToAdd(),
              (std::vector<std::string>{"中国\tkhlg\t9\n", "外星\tqjjt\t3\n"}));
    // A cleared code cannot be added any more.
    review.setCode(0, QString());
    EXPECT_EQ(review.rows()[0].status, ReviewStatus::CannotCode);
    EXPECT_FALSE(review.rows()[0].ticked);
}

// Entries that would change nothing the user types: a code starting with the schema's
// reverse-lookup key, and a word the Wubi table already gives first on its code. They can
// be ticked, but are not by default, and the reason says why.
TEST(MergeReview, EntriesRimeWouldNotOfferOrAlreadyOffersFirstAreUnticked)
{
    ReviewRules withSchema = rules(CleanupMode::OnePerCode);
    withSchema.reverseLookupKey = u"z"_s;
    withSchema.wubiFirstWord = [](std::string_view code) -> std::string_view {
        if (code == "khlg")
            return "中国";
        if (code == "rm")
            return "人才";
        return {};
    };
    const QString notOffered = u"编码以反查键 z 开头，Rime 不会给出这个短语（可改用别的编码）"_s;
    const QString wubiFirst = u"五笔码表已把这个词排在第一位，不添加也照样打得出，添加是多余的"_s;
    const struct {
        const char* name;
        QString source;
        SourceFormat format;
        std::vector<RowCase> rows;
    } cases[] = {
        {"word list",
         u"中国\n新词\n"_s,
         SourceFormat::WordList,
         {{u"中国"_s, u"khlg"_s, u"3"_s, ReviewStatus::WubiFirst, wubiFirst, false},
          {u"新词"_s, u"uyyn"_s, u"3"_s, ReviewStatus::New, {}, true}}},
        {"dictionary",
         u"中国\tkhlg\t5\n回家\tzhj\t1\n人才\trm\t2\n中国\tzg\t1\n"_s,
         SourceFormat::RimeTable,
         {{u"中国"_s, u"khlg"_s, u"5"_s, ReviewStatus::WubiFirst, wubiFirst, false},
          {u"回家"_s, u"zhj"_s, u"1"_s, ReviewStatus::ReverseLookup, notOffered, false},
          // The table's own texts on rm come first now: adding it changes what is typed.
          {u"人才"_s, u"rm"_s, u"2"_s, ReviewStatus::SameCode,
           u"此编码已有「人民」「人们」；未勾选，不添加（勾选则替换原有的）"_s, false},
          // An entry the table holds is that, whatever its code.
          {u"中国"_s, u"zg"_s, u"1"_s, ReviewStatus::Existing, u"短语表中已有"_s, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MergeReview review(fixtureTable(), withSchema);
        review.start(c.source, c.format);
        while (!review.step(1)) {
        }
        expectRows(review, c.rows);
    }

    MergeReview review(fixtureTable(), withSchema);
    review.start(u"中国\n新词\n"_s, SourceFormat::WordList);
    while (!review.step(1)) {
    }
    // Given a code on the key, a ticked row is unticked; given another, it is ticked again.
    review.setCode(1, u"zyyn"_s);
    EXPECT_EQ(review.rows()[1].status, ReviewStatus::ReverseLookup);
    EXPECT_FALSE(review.rows()[1].ticked);
    review.setCode(1, u"uyyn"_s);
    EXPECT_EQ(review.rows()[1].status, ReviewStatus::New);
    EXPECT_TRUE(review.rows()[1].ticked);
    // The user may add the redundant word all the same.
    review.setTicked(0, true);
    EXPECT_EQ(review.linesToAdd(),
              (std::vector<std::string>{"中国\tkhlg\t3\n", "新词\tuyyn\t3\n"}));
    EXPECT_EQ(review.counts().of(ReviewStatus::WubiFirst), 1);
}

TEST(MergeReview, EntriesOfOneCodeInTheSourceInEitherCleanUp)
{
    const QString source = u"sj,2=世界你好\nsj,1=世界\n"_s;
    const MergeReview onePerCode =
        reviewed(source, SourceFormat::CustomPhrase, CleanupMode::OnePerCode);
    expectRows(onePerCode, {
                               {u"世界你好"_s, u"sj"_s, u"3"_s, ReviewStatus::New, {}, true},
                               {u"世界"_s, u"sj"_s, u"4"_s, ReviewStatus::SameCode,
                                u"源文件第 1 行也用此编码，两条都添加时只留后一条"_s, false},
                           });
    MergeReview both = reviewed(source, SourceFormat::CustomPhrase, CleanupMode::OnePerCode);
    both.setTicked(1, true);
    EXPECT_EQ(both.replacedEntries(), 1);
    const MergeReview keepAll =
        reviewed(source, SourceFormat::CustomPhrase, CleanupMode::KeepAllEntries);
    expectRows(keepAll, {
                            {u"世界你好"_s, u"sj"_s, u"3"_s, ReviewStatus::New, {}, true},
                            {u"世界"_s, u"sj"_s, u"4"_s, ReviewStatus::New, {}, true},
                        });
}

TEST(MergeReview, OrdersBecomeWeightsThatKeepTheOrderWithinACode)
{
    QList<IncomingEntry> entries = {
        {u"a1"_s, u"a"_s, 1, {}, SourceState::Usable, 1},
        {u"a5"_s, u"a"_s, 5, {}, SourceState::Usable, 2},
        {u"a2"_s, u"a"_s, 2, {}, SourceState::Usable, 3},
        {u"a2b"_s, u"a"_s, 2, {}, SourceState::Usable, 4},
        {u"b7"_s, u"b"_s, 7, {}, SourceState::Usable, 5},
        {u"w"_s, u"b"_s, std::nullopt, u"12"_s, SourceState::Usable, 6},
    };
    assignOrderWeights(entries, 3);
    QStringList weights;
    for (const IncomingEntry& e : entries)
        weights.append(e.weight);
    // Order 1 highest; equal orders equal weights; the last order the default weight.
    EXPECT_EQ(weights, (QStringList{u"5"_s, u"3"_s, u"4"_s, u"4"_s, u"3"_s, u"12"_s}));
}

TEST(CustomPhraseExport, WritesRimesOrderAndReadsBackAsTheSameEntries)
{
    const PhraseLines table = {
        "甲\tab\t3\n",
        "乙\tab\t10\n",
        "多行\u2029\u3000\u3000第二行\tml\t3\n",
        "\"引号\tq\t3\n",
        // A comment to Rime, whatever follows.
        "#井号\th\t3\n",
        "反\\斜\tbs\t3\n",
        "丙\tcd\n",
        "丁\tcd\t0\n",
        "负\tng\t-1\n",
        "# 注释\n",
    };
    const QByteArray exported = renderCustomPhrases(table);
    EXPECT_EQ(exported, QByteArray("ab,1=乙\n"
                                   "ab,2=甲\n"
                                   "ml,1=\"多行\\n\u3000\u3000第二行\"\n"
                                   "q,1=\"\\\"引号\"\n"
                                   "bs,1=反\\斜\n"
                                   "cd,1=丁\n"
                                   "cd,2=丙\n"));
    // Read back into the same table, every entry is one it already holds.
    const MergeReview review = reviewed(QString::fromUtf8(exported), SourceFormat::CustomPhrase,
                                        CleanupMode::KeepAllEntries, table);
    ASSERT_EQ(review.rows().size(), 7u);
    for (const ReviewRow& row : review.rows())
        EXPECT_EQ(row.status, ReviewStatus::Existing) << row.text.toStdString();
    EXPECT_EQ(guessSourceFormat(QString::fromUtf8(exported)), SourceFormat::CustomPhrase);
}

// Exported in each format and merged back into the same table, every entry is one the
// table already holds: codes with commas, spaces, capitals or Chinese characters, and a
// text ending in a space. A code the format cannot hold is left out and named instead.
TEST(ExportRoundTrip, EveryExportedEntryMergesBackAsExisting)
{
    const PhraseLines table = {
        "甲\tab\t3\n",      "逗号\ta,b\t3\n",
        "尾空格 \tws\t3\n", "大写\tAB\t3\n",
        "混写\tAb\t3\n",    "中文码\t中文\t3\n",
        "空格码\ta b\t3\n", "等号\ta=b\t3\n",
        "井号码\t#c\t3\n",  "多行\u2029\u3000\u3000第二行\tml\t3\n",
    };
    const struct {
        const char* name;
        ExportedFile file;
        SourceFormat format;
        qsizetype leftOut;
    } cases[] = {
        {"code,order=text", exportCustomPhrases(table), SourceFormat::CustomPhrase, 4},
        // A phrase of several lines does not fit Microsoft's file.
        {"Microsoft's user-defined phrases", renderMicrosoftPhrases(table, 0),
         SourceFormat::MicrosoftPhrases, 1},
        {"text replacements", renderTextReplacements(table), SourceFormat::TextReplacements, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.file.leftOut.size(), c.leftOut) << c.file.leftOut.join(u'\n').toStdString();
        EXPECT_EQ(c.file.entries + c.leftOut, table.size());
        MergeReview review(table, rules(CleanupMode::OnePerCode));
        if (c.format == SourceFormat::MicrosoftPhrases) {
            MicrosoftPhraseRead read = readMicrosoftPhrases(c.file.bytes);
            EXPECT_EQ(read.problem, QString());
            review.start(std::move(read.entries), std::move(read.problem));
        } else {
            review.start(QString::fromUtf8(c.file.bytes), c.format);
        }
        while (!review.step(3)) {
        }
        ASSERT_EQ(static_cast<qsizetype>(review.rows().size()), c.file.entries);
        for (const ReviewRow& row : review.rows())
            EXPECT_EQ(row.status, ReviewStatus::Existing)
                << row.code.toStdString() << " " << row.text.toStdString() << " "
                << row.reason.toStdString();
    }
}
