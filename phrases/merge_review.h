#pragma once

// What merging a source into the phrase table would do, entry by entry, before anything
// is added: each incoming entry's text, code and weight as they would be stored, and its
// status against the table. The source format does not matter here: every reader gives
// the same incoming entries. Long sources are worked through in steps, so that a window
// can show progress and stop between them.

#include "phrases/key_index.h"
#include "phrases/phrase_line.h"
#include "phrases/phrase_lines.h"
#include "phrases/phrase_source.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovalune {

enum class ReviewStatus {
    New,           // 新增
    Existing,      // 已有: the table (or an earlier line of the source) holds text and code
    SameCode,      // 同码已有: the code holds other texts in the table, or, keeping one line
                   // per code, in an earlier row of the source
    WubiFirst,     // 五笔首选: new, but the Wubi table already gives this word first on its
                   // code, so the entry changes nothing
    ReverseLookup, // 反查键开头: the code starts with the schema's reverse-lookup key, on
                   // which Rime offers no phrase
    CannotCode,    // 无法编码: no code given and no standard code
    Unsupported,   // 不支持: nothing Rime's table can hold
    SwitchedOff,   // 已停用
};
inline constexpr int kReviewStatusCount = 8;

QString reviewStatusName(ReviewStatus status);

// Whether a row of this status can be ticked and added.
bool canBeAdded(ReviewStatus status);
// Whether a row of this status can be added but is left unticked because adding it would
// do nothing the user wants (五笔首选, 反查键开头).
bool isAdvisedAgainst(ReviewStatus status);

struct ReviewRow {
    // As the table would store it: a multi-line phrase formatted as a confirm would.
    QString text;
    QString code;
    QString weight;
    ReviewStatus status = ReviewStatus::New;
    // Why the status, in a few words for the user; MergeReview::reason() adds what the
    // tick does where that depends on it.
    QString reason;
    qsizetype sourceLine = 0;
    bool ticked = false;
    // The source's codes are any text, and only letters are a code Rime types.
    bool codeMustBeLetters = false;
    // 不支持 because of the code alone: a code typed in the review can make it addable.
    bool codeUnsupported = false;
    // 同码已有 because the table holds other texts on the code: what happens to them
    // depends on the tick.
    bool sameCodeInTable = false;
};

struct ReviewRules {
    CleanupMode mode = CleanupMode::OnePerCode;
    // The weight of an entry the source gives none; orders become weights counted up
    // from it.
    int defaultWeight = 3;
    // The code of a text that comes without one, or the reason it has none.
    std::function<std::optional<QString>(QStringView text, QString& why)> codeFor;
    // The stored form of a text of several lines (joined with LF).
    std::function<QString(QStringView text)> formatLines;
    // The schema's reverse-lookup key: Rime offers no phrase on a code that starts with
    // it. Empty for none.
    QString reverseLookupKey;
    // The first word the Wubi table gives a code as UTF-8 (empty when none); may be unset.
    // Called on the thread that reviews.
    std::function<std::string_view(std::string_view code)> wubiFirstWord;
};

// The Rime weight each entry of the "code,order=text" format gets: within one code the
// entries keep their order, order 1 first (the highest weight), and the last order gets
// `defaultWeight`. Entries with a weight of their own, or without an order, keep theirs.
void assignOrderWeights(QList<IncomingEntry>& entries, int defaultWeight);

class MergeReview {
public:
    // `table` is copied (the copy shares its bytes) and looked up while rows are
    // classified.
    MergeReview(const PhraseLines& table, ReviewRules rules);

    // Starts over with the text of a source in `format`.
    void start(QString text, SourceFormat format);
    // Starts over with the entries of a source read whole, and the problem that ended
    // its reading (or nothing).
    void start(QList<IncomingEntry> entries, QString problem);
    // Why the source's reading ended before its end, naming the place; the rows before
    // it are offered all the same.
    const QString& sourceProblem() const { return m_cursor.problem; }

    // Does about `budget` lines of work; true once the review is complete.
    bool step(qsizetype budget);
    bool isComplete() const { return m_stage == Stage::Complete; }
    CleanupMode mode() const { return m_rules.mode; }
    const QString& reverseLookupKey() const { return m_rules.reverseLookupKey; }
    // 0 to 100.
    int progressPercent() const;

    const std::vector<ReviewRow>& rows() const { return m_rows; }
    // The row's reason as the user reads it: for a row that shares its code with the
    // table, what adding it would do when it is ticked, and that it is not added when not.
    QString reason(qsizetype row) const;
    void setTicked(qsizetype row, bool ticked);
    // Whether the user may type a code for the row.
    static bool canEditCode(const ReviewRow& row);
    // A changed code classifies the row again; a row with a code can then be added. A row
    // that becomes one advised against is unticked; one that was and becomes 新增 is ticked.
    void setCode(qsizetype row, const QString& code);
    void setWeight(qsizetype row, const QString& weight);

    struct Counts {
        std::array<qsizetype, kReviewStatusCount> byStatus{};
        qsizetype ticked = 0;
        qsizetype of(ReviewStatus status) const { return byStatus[static_cast<int>(status)]; }
    };
    Counts counts() const;

    // The phrase lines of the ticked rows, in source order.
    std::vector<std::string> linesToAdd() const;

    // The entries (text and code) that adding the ticked rows and saving takes out:
    // keeping one line per code, every other text on a ticked row's code, in the table or
    // among the ticked rows, gives way to the last ticked row; keeping every entry, none.
    qsizetype replacedEntries() const;

private:
    enum class Stage { Indexing, Reading, Classifying, Complete };

    void indexSome(qsizetype budget);
    void readSome(qsizetype budget);
    void classifySome(qsizetype budget);
    ReviewRow rowFor(const IncomingEntry& entry) const;
    void classify(ReviewRow& row, qsizetype rowIndex, bool bulk);
    QStringList tableTexts(const QString& code) const;

    PhraseLines m_table;
    ReviewRules m_rules;
    // The table's entries by code: each code's last entry, then a chain back through
    // the earlier ones. A flat index of codes (as the save clean-up keeps): with a million
    // lines a node-based hash made indexing the table most of the review's time.
    struct TableEntry {
        std::string_view text;
        qsizetype previous;
    };
    struct CodeGroup {
        std::string_view code;
        qsizetype lastEntry;
    };
    detail::KeyIndex m_codeIndex;
    std::vector<CodeGroup> m_codes;
    std::vector<TableEntry> m_tableEntries;
    qsizetype m_indexed = 0;
    bool m_indexComplete = false;

    QString m_source;
    SourceReader m_reader = nullptr;
    ReadCursor m_cursor;
    QList<IncomingEntry> m_incoming;
    // Text and code of the rows classified so far, with the first row that holds them.
    QHash<QString, qsizetype> m_seen;
    // The code of each row classified so far, with the first row that holds it.
    QHash<QString, qsizetype> m_codeSeen;
    qsizetype m_classified = 0;
    std::vector<ReviewRow> m_rows;
    Stage m_stage = Stage::Indexing;
};

} // namespace tovalune
