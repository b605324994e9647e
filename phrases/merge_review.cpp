/*
 * Compares the entries of an imported source with the phrase table and gives each a row saying
 * whether adding it makes sense. Work starts with start and goes on through repeated calls of
 * step, which index the table by code, read the source, then classify its entries; each stage
 * needs the finished result of the one before. The finished rows are the shared state: edits of
 * code, weight and tick change them in place, and the counts, reasons and lines to add are worked
 * out from them when asked for.
 */
#include "phrases/merge_review.h"

#include "base/unicode_text.h"

#include <algorithm>

namespace tovalune {

namespace {

// The view borrows the string's bytes, so the string must be a named one that outlives it.
std::string_view utf8View(const std::string& s)
{
    return {s.data(), s.size()};
}

// The tab keeps the pair unambiguous: rowFor has refused texts with a tab, and classify refuses
// such codes before it builds a key.
QString entryKey(const QString& text, const QString& code)
{
    return text + u'\t' + code;
}

// A stored paragraph separator is shown as a return arrow, so that a phrase of several lines fits
// in a one-line reason. The replacement works on a copy, and the texts themselves stay as they
// are.
QString quotedTexts(const QStringList& texts)
{
    QStringList shown;
    for (const QString& t : texts)
        shown.append(u'「' + QString(t).replace(QChar(text::kParagraphSeparator), QChar(0x21B5)) +
                     u'」');
    return shown.join(QString());
}

// Changes A to Z alone, whatever the locale: "Btw1" gives "btw1", and letters outside ASCII stay
// as they are.
QString lowerAscii(QString code)
{
    for (QChar& c : code) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return code;
}

// An empty code passes, so classify deals with that case before it asks.
bool isLetterCode(const QString& code)
{
    return std::all_of(code.begin(), code.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

} // namespace

QString reviewStatusName(ReviewStatus status)
{
    switch (status) {
    case ReviewStatus::New:
        return QStringLiteral("新增");
    case ReviewStatus::Existing:
        return QStringLiteral("已有");
    case ReviewStatus::SameCode:
        return QStringLiteral("同码已有");
    case ReviewStatus::WubiFirst:
        return QStringLiteral("五笔首选");
    case ReviewStatus::ReverseLookup:
        return QStringLiteral("反查键开头");
    case ReviewStatus::CannotCode:
        return QStringLiteral("无法编码");
    case ReviewStatus::Unsupported:
        return QStringLiteral("不支持");
    case ReviewStatus::SwitchedOff:
        return QStringLiteral("已停用");
    }
    return {};
}

// Tells whether a row may be ticked, not whether it should be: an existing entry or one advised
// against can still be added when the user insists.
bool canBeAdded(ReviewStatus status)
{
    return status == ReviewStatus::New || status == ReviewStatus::Existing ||
           status == ReviewStatus::SameCode || isAdvisedAgainst(status);
}

bool isAdvisedAgainst(ReviewStatus status)
{
    return status == ReviewStatus::WubiFirst || status == ReviewStatus::ReverseLookup;
}

// Turns positions into weights, the smallest order on a code getting the largest weight and the
// last one the default. With a default of 100 and orders 1, 3, 3 and 5 on one code, the distinct
// orders are 1, 3 and 5, so the entries get 102, 101, 101 and 100. An entry with a weight of its
// own keeps it and does not count in the ranking.
void assignOrderWeights(QList<IncomingEntry>& entries, int defaultWeight)
{
    // The distinct orders of each code, ascending.
    // A shortcut's capitals do not make it another code.
    const auto codeOf = [](const IncomingEntry& entry) {
        return entry.codeMustBeLetters ? lowerAscii(entry.code) : entry.code;
    };
    QHash<QString, QList<int>> orders;
    for (const IncomingEntry& entry : entries) {
        if (entry.order && entry.weight.isEmpty())
            orders[codeOf(entry)].append(*entry.order);
    }
    for (QList<int>& list : orders) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    for (IncomingEntry& entry : entries) {
        if (!entry.order || !entry.weight.isEmpty())
            continue;
        // The first loop used the same condition, and this one fills in the weight of the current
        // entry alone, so the list exists and holds this order; lower_bound therefore finds the
        // order itself.
        const QList<int>& list = orders[codeOf(entry)];
        const auto rank = std::lower_bound(list.begin(), list.end(), *entry.order) - list.begin();
        entry.weight = QString::number(defaultWeight + (list.size() - 1 - rank));
    }
}

// The index is sized for a different code on every line, the most the table can need, because it
// cannot grow later.
MergeReview::MergeReview(const PhraseLines& table, ReviewRules rules)
    : m_table(table)
    , m_rules(std::move(rules))
    , m_codeIndex(static_cast<std::size_t>(table.size()))
{
    m_tableEntries.reserve(static_cast<std::size_t>(m_table.size()));
}

// Drops everything that belongs to an earlier source but keeps the table's index, which does not
// depend on the source.
void MergeReview::start(QString text, SourceFormat format)
{
    m_source = std::move(text);
    m_reader = readerFor(format);
    m_cursor = ReadCursor();
    m_incoming.clear();
    m_seen.clear();
    m_codeSeen.clear();
    m_classified = 0;
    m_rows.clear();
    // When a new source arrives halfway through indexing, the work goes on from m_indexed, which
    // is not reset; starting over would enter the same lines twice.
    m_stage = m_indexComplete ? Stage::Reading : Stage::Indexing;
}

// For entries that have been read already. The format passed on matters little, since the text is
// empty and the cursor is marked done.
void MergeReview::start(QList<IncomingEntry> entries, QString problem)
{
    // This has to come first, because it clears the entries and the cursor that the next lines
    // fill.
    start(QString(), SourceFormat::MicrosoftPhrases);
    m_incoming = std::move(entries);
    m_cursor.problem = std::move(problem);
    m_cursor.done = true;
}

// Each call works on a single stage, even if budget is left when that stage ends, so the caller
// repeats it until it returns true. The budget must be above zero, or a stage with work left never
// moves on.
bool MergeReview::step(qsizetype budget)
{
    switch (m_stage) {
    case Stage::Indexing:
        indexSome(budget);
        break;
    case Stage::Reading:
        readSome(budget);
        break;
    case Stage::Classifying:
        classifySome(budget);
        break;
    case Stage::Complete:
        break;
    }
    return isComplete();
}

int MergeReview::progressPercent() const
{
    // Reading and classifying cost about the same per line; the index costs less.
    const auto fraction = [](qsizetype done, qsizetype total) {
        // An empty table or source counts as finished, which also avoids a division by zero.
        return total == 0 ? 1.0 : double(done) / double(total);
    };
    double done = 0;
    switch (m_stage) {
    case Stage::Indexing:
        done = 0.2 * fraction(m_indexed, m_table.size());
        break;
    case Stage::Reading:
        // Measured by the position in the text, since the number of entries is not known until the
        // source has been read to its end.
        done = 0.2 + 0.4 * fraction(m_cursor.offset, m_source.size());
        break;
    case Stage::Classifying:
        done = 0.6 + 0.4 * fraction(m_classified, m_incoming.size());
        break;
    case Stage::Complete:
        done = 1;
        break;
    }
    return static_cast<int>(done * 100);
}

// Groups the table's entries by code without a list per code: each code remembers its last entry,
// and each entry the previous one on the same code. If entries 0, 2 and 5 share a code, the chain
// runs 5, 2, 0 and ends at -1.
void MergeReview::indexSome(qsizetype budget)
{
    const qsizetype end = std::min(m_table.size(), m_indexed + budget);
    for (; m_indexed < end; ++m_indexed) {
        // Lines for which the clean-up mode keeps no fields are left out, so a source entry is not
        // called existing because of them.
        const std::optional<PhraseFields> fields = keptFields(m_table[m_indexed], m_rules.mode);
        if (!fields)
            continue;
        const std::string_view code = fields->code;
        // A position in m_tableEntries, not a line number: the two drift apart as soon as a line
        // is skipped.
        const auto entry = static_cast<qsizetype>(m_tableEntries.size());
        // The id offered is the position the code will take in m_codes, so a new code must be
        // appended there before the next look-up; otherwise the ids and the list no longer match.
        const std::optional<std::uint32_t> group = m_codeIndex.findOrInsert(
            code, detail::hashKey(code), static_cast<std::uint32_t>(m_codes.size()),
            [&](std::uint32_t id) { return m_codes[id].code == code; });
        if (group) {
            m_tableEntries.push_back({fields->text, m_codes[*group].lastEntry});
            m_codes[*group].lastEntry = entry;
        } else {
            m_tableEntries.push_back({fields->text, -1});
            m_codes.push_back({code, entry});
        }
    }
    if (m_indexed == m_table.size()) {
        m_indexComplete = true;
        m_stage = Stage::Reading;
    }
}

void MergeReview::readSome(qsizetype budget)
{
    if (m_reader)
        m_reader(m_source, m_cursor, budget, m_incoming);
    if (!m_cursor.done)
        return;
    // Done once the whole source is in, because an entry's rank depends on all the orders given
    // for its code.
    assignOrderWeights(m_incoming, m_rules.defaultWeight);
    m_rows.reserve(static_cast<std::size_t>(m_incoming.size()));
    m_stage = Stage::Classifying;
}

void MergeReview::classifySome(qsizetype budget)
{
    const qsizetype end = std::min(m_incoming.size(), m_classified + budget);
    for (; m_classified < end; ++m_classified) {
        ReviewRow row = rowFor(m_incoming[m_classified]);
        // The row is not in m_rows yet, so it is given the position it is about to take; the
        // look-ups store that position for later rows to refer to.
        classify(row, static_cast<qsizetype>(m_rows.size()), true);
        // Anything but a new entry waits for the user to tick it.
        row.ticked = row.status == ReviewStatus::New;
        m_rows.push_back(std::move(row));
    }
    if (m_classified == m_incoming.size()) {
        // The source is not needed any more; its rows hold what the review shows. Nor are
        // the look-ups of the bulk classification (an edit looks through the rows), which
        // are freed here, off the window's thread, rather than when the window closes.
        m_incoming = QList<IncomingEntry>();
        m_source = QString();
        m_seen = QHash<QString, qsizetype>();
        m_codeSeen = QHash<QString, qsizetype>();
        m_stage = Stage::Complete;
    }
}

// Settles what can be told from the entry itself: its weight, its formatted text, its code and
// whether a table line can hold it. A status set here as unsupported or switched off is final for
// the text, and classify leaves it alone.
ReviewRow MergeReview::rowFor(const IncomingEntry& entry) const
{
    ReviewRow row;
    row.sourceLine = entry.sourceLine;
    row.codeMustBeLetters = entry.codeMustBeLetters;
    row.code = entry.code;
    row.weight = entry.weight.isEmpty() ? QString::number(m_rules.defaultWeight) : entry.weight;
    // Readers trim what their format does not keep; spaces a quoted value or a property
    // list keeps at either end are the phrase's own.
    const bool multiLine = entry.text.contains(u'\n');
    // Formatting is the one chance for a text with line feeds to become a single line; without a
    // formatter it is refused below. A lone carriage return does not count as multi-line and is
    // refused too.
    row.text = multiLine && m_rules.formatLines ? m_rules.formatLines(entry.text) : entry.text;
    switch (entry.state) {
    case SourceState::SwitchedOff:
        row.status = ReviewStatus::SwitchedOff;
        row.reason = QStringLiteral("顺序为负数，原输入法中已停用");
        return row;
    case SourceState::Computed:
        row.status = ReviewStatus::Unsupported;
        row.reason = QStringLiteral("计算短语（如日期），Rime 短语表不能保存");
        return row;
    case SourceState::Unreadable:
        row.status = ReviewStatus::Unsupported;
        row.reason = QStringLiteral("无法识别的行");
        return row;
    case SourceState::Usable:
        break;
    }
    if (row.text.contains(u'\t') || row.text.contains(u'\n') || row.text.contains(u'\r')) {
        row.status = ReviewStatus::Unsupported;
        row.reason = QStringLiteral("文本含有制表符或换行，短语表的一行放不下");
        return row;
    }
    if (text::trimmed(row.text).isEmpty()) {
        row.status = ReviewStatus::Unsupported;
        row.reason = QStringLiteral("格式化后的文本为空");
        return row;
    }
    // A shortcut is typed with capitals or without; Rime's codes are small letters. An
    // entry the table holds as it stands (one the table was exported with) stays as it is.
    if (row.codeMustBeLetters && !tableTexts(row.code).contains(row.text))
        row.code = lowerAscii(row.code);
    // A code is worked out only when the source gave none. If that fails the code stays empty, and
    // classify keeps the explanation left here.
    if (row.code.isEmpty() && m_rules.codeFor) {
        QString why;
        if (const std::optional<QString> code = m_rules.codeFor(row.text, why))
            row.code = *code;
        else
            row.reason = why;
    }
    return row;
}

// Gives the different texts the table holds on a code, in table order. The index must be complete,
// which the order of the stages ensures for rows being classified.
QStringList MergeReview::tableTexts(const QString& code) const
{
    QStringList texts;
    const std::string key = code.toStdString();
    const std::string_view wanted = utf8View(key);
    const std::optional<std::uint32_t> group = m_codeIndex.find(
        detail::hashKey(wanted), [&](std::uint32_t id) { return m_codes[id].code == wanted; });
    if (!group)
        return texts;
    // The chain runs from the last entry back to the first, so prepending restores the table's
    // order.
    for (qsizetype i = m_codes[*group].lastEntry; i >= 0;
         i = m_tableEntries[static_cast<std::size_t>(i)].previous)
        texts.prepend(text::fromUtf8(m_tableEntries[static_cast<std::size_t>(i)].text));
    texts.removeDuplicates();
    return texts;
}

// The tests run from the strongest reason to the weakest and the first that applies decides, so
// their order matters: an entry already in the table is existing even if its code starts with the
// reverse lookup key. With bulk set, earlier rows are found through hash tables; those are freed
// afterwards, so an edit passes false and scans the rows. Ticks are left to the caller.
void MergeReview::classify(ReviewRow& row, qsizetype rowIndex, bool bulk)
{
    if (row.status == ReviewStatus::Unsupported || row.status == ReviewStatus::SwitchedOff)
        return;
    // A row being edited may carry this from its former code, and reason would then add a remark
    // about replacing.
    row.sameCodeInTable = false;
    if (row.code.isEmpty()) {
        row.status = ReviewStatus::CannotCode;
        if (row.reason.isEmpty())
            row.reason = QStringLiteral("没有编码");
        return;
    }
    if (row.code.contains(u'\t') || row.code.contains(u'\n') || row.code.contains(u'\r')) {
        row.status = ReviewStatus::Unsupported;
        // Marks the code as the culprit rather than the text, which lets canEditCode offer the row
        // for correction.
        row.codeUnsupported = true;
        row.reason = QStringLiteral("编码含有制表符或换行");
        return;
    }
    const QStringList texts = tableTexts(row.code);
    // Comes before the letters test, so that an entry the table already holds is not called
    // unsupported for its code.
    if (texts.contains(row.text)) {
        row.status = ReviewStatus::Existing;
        row.reason = QStringLiteral("短语表中已有");
        return;
    }
    if (row.codeMustBeLetters && !isLetterCode(row.code)) {
        row.status = ReviewStatus::Unsupported;
        row.codeUnsupported = true;
        row.reason =
            QStringLiteral("「%1」不全是字母，Rime 的编码只用字母；可改成字母编码").arg(row.code);
        return;
    }
    row.reason.clear();
    // The same entry earlier in the source.
    const QString key = entryKey(row.text, row.code);
    std::optional<qsizetype> earlier;
    // The first row with a key stays in the look-up, so if rows 3, 7 and 9 are equal, both 7 and 9
    // name the source line of row 3.
    if (bulk) {
        const auto found = m_seen.constFind(key);
        if (found != m_seen.cend())
            earlier = found.value();
        else
            m_seen.insert(key, rowIndex);
    } else {
        for (qsizetype i = 0; i < rowIndex && !earlier; ++i) {
            const ReviewRow& other = m_rows[static_cast<std::size_t>(i)];
            if (other.code == row.code && other.text == row.text)
                earlier = i;
        }
    }
    if (earlier) {
        row.status = ReviewStatus::Existing;
        row.reason = QStringLiteral("与源文件第 %1 行重复")
                         .arg(m_rows[static_cast<std::size_t>(*earlier)].sourceLine);
        return;
    }
    // Typing the key starts a reverse lookup: whatever the table holds on such a code, Rime
    // offers none of it.
    if (!m_rules.reverseLookupKey.isEmpty() && row.code.startsWith(m_rules.reverseLookupKey)) {
        row.status = ReviewStatus::ReverseLookup;
        row.reason = QStringLiteral("编码以反查键 %1 开头，Rime 不会给出这个短语（可改用别的编码）")
                         .arg(m_rules.reverseLookupKey);
        return;
    }
    // Keeping one line per code, an earlier entry of the source on the same code gives way
    // to this one when both are added.
    if (texts.isEmpty() && m_rules.mode == CleanupMode::OnePerCode) {
        std::optional<qsizetype> sameCode;
        if (bulk) {
            const auto found = m_codeSeen.constFind(row.code);
            if (found != m_codeSeen.cend())
                sameCode = found.value();
            else
                m_codeSeen.insert(row.code, rowIndex);
        } else {
            // An edited row can also clash with later rows, so all are scanned except itself. A
            // later row already marked as sharing its code is passed over, since it carries the
            // warning itself.
            for (qsizetype i = 0; i < static_cast<qsizetype>(m_rows.size()) && !sameCode; ++i) {
                const ReviewRow& other = m_rows[static_cast<std::size_t>(i)];
                if (i != rowIndex && other.code == row.code && canBeAdded(other.status) &&
                    (i < rowIndex || other.status != ReviewStatus::SameCode))
                    sameCode = i;
            }
        }
        if (sameCode) {
            row.status = ReviewStatus::SameCode;
            row.reason = QStringLiteral("源文件第 %1 行也用此编码，两条都添加时只留后一条")
                             .arg(m_rows[static_cast<std::size_t>(*sameCode)].sourceLine);
            return;
        }
    }
    if (!texts.isEmpty()) {
        row.status = ReviewStatus::SameCode;
        // The stored reason stays neutral, because what happens to the table's texts depends on
        // the tick, which can change without a new classification.
        row.sameCodeInTable = true;
        row.reason = QStringLiteral("此编码已有%1").arg(quotedTexts(texts));
        return;
    }
    // The custom phrases come before the Wubi table's words, and the word is first there
    // already.
    if (m_rules.wubiFirstWord) {
        const std::string code = row.code.toStdString();
        const std::string_view first = m_rules.wubiFirstWord(code);
        if (!first.empty() && first == row.text.toStdString()) {
            row.status = ReviewStatus::WubiFirst;
            row.reason = QStringLiteral("五笔码表已把这个词排在第一位，不添加也照样打得出，"
                                        "添加是多余的");
            return;
        }
    }
    row.status = ReviewStatus::New;
}

// Completes the stored reason at the moment it is shown, so ticking a row changes its wording
// without classifying it again.
QString MergeReview::reason(qsizetype row) const
{
    const ReviewRow& r = m_rows[static_cast<std::size_t>(row)];
    if (!r.sameCodeInTable)
        return r.reason;
    const bool onePerCode = m_rules.mode == CleanupMode::OnePerCode;
    if (r.ticked)
        return r.reason +
               (onePerCode ? QStringLiteral("，添加后替换") : QStringLiteral("，两者都保留"));
    return r.reason + (onePerCode ? QStringLiteral("；未勾选，不添加（勾选则替换原有的）")
                                  : QStringLiteral("；未勾选，不添加（勾选则两者都保留）"));
}

void MergeReview::setTicked(qsizetype row, bool ticked)
{
    ReviewRow& r = m_rows[static_cast<std::size_t>(row)];
    // A row that cannot be added stays unticked whatever is asked.
    r.ticked = ticked && canBeAdded(r.status);
}

bool MergeReview::canEditCode(const ReviewRow& row)
{
    return row.codeUnsupported ||
           (row.status != ReviewStatus::Unsupported && row.status != ReviewStatus::SwitchedOff);
}

// Classifies the edited row again but no other, so reasons on other rows that refer to it keep
// their wording. The tick follows the change of status: a row going from new to a shared code
// keeps the user's choice, one moving from the Wubi first word to a reverse lookup code loses its
// tick, and one moving from there to new gains it.
void MergeReview::setCode(qsizetype row, const QString& code)
{
    ReviewRow& r = m_rows[static_cast<std::size_t>(row)];
    if (!canEditCode(r))
        return;
    // Taken before the reset below, so that a row whose code was unsupported still counts as one
    // that could not be added.
    const ReviewStatus before = r.status;
    // Without this reset classify would return at once on the old unsupported status and never
    // look at the new code.
    if (r.codeUnsupported) {
        r.status = ReviewStatus::New;
        r.codeUnsupported = false;
    }
    r.code = text::trimmed(code).toString();
    r.reason.clear();
    classify(r, row, false);
    // A row that could not be added and now can is ticked: the user gave it its code. One
    // that now adds nothing the user wants is not, and the reason says why.
    if (!canBeAdded(r.status))
        r.ticked = false;
    else if (r.status != before && isAdvisedAgainst(r.status))
        r.ticked = false;
    else if (!canBeAdded(before) || (isAdvisedAgainst(before) && r.status == ReviewStatus::New))
        r.ticked = true;
}

// The weight plays no part in the status, so nothing is classified again. Its form is not checked
// here, and an empty one stands for the default when the lines are made.
void MergeReview::setWeight(qsizetype row, const QString& weight)
{
    m_rows[static_cast<std::size_t>(row)].weight = text::trimmed(weight).toString();
}

MergeReview::Counts MergeReview::counts() const
{
    Counts counts;
    for (const ReviewRow& row : m_rows) {
        // The status serves directly as the index, so the array needs a place for each value of
        // the enumeration.
        ++counts.byStatus[static_cast<int>(row.status)];
        if (row.ticked)
            ++counts.ticked;
    }
    return counts;
}

// The lines come out in row order, which is the source's order; the reason that speaks of the
// later of two entries staying relies on it.
std::vector<std::string> MergeReview::linesToAdd() const
{
    std::vector<std::string> lines;
    for (const ReviewRow& row : m_rows) {
        if (!row.ticked || !canBeAdded(row.status))
            continue;
        const QString weight =
            row.weight.isEmpty() ? QString::number(m_rules.defaultWeight) : row.weight;
        lines.push_back(
            makePhraseLine(row.text.toStdString(), row.code.toStdString(), weight.toStdString()));
    }
    return lines;
}

// Counts the texts that give way when one line per code is kept. If the table holds A and B on a
// code and the ticked rows there hold B and C, three different texts compete for one line, so two
// are replaced. Entries given up within the source count as well.
qsizetype MergeReview::replacedEntries() const
{
    if (m_rules.mode != CleanupMode::OnePerCode)
        return 0;
    // The ticked rows by code and text, so that each code's texts lie side by side: with
    // a hundred thousand rows a set of texts per code cost more than the adding itself.
    std::vector<const ReviewRow*> ticked;
    for (const ReviewRow& row : m_rows) {
        if (row.ticked && canBeAdded(row.status))
            ticked.push_back(&row);
    }
    // Sorting by text within a code serves twice below: equal texts are neighbours, so each is
    // counted once, and the table's texts can be found by binary search.
    std::sort(ticked.begin(), ticked.end(), [](const ReviewRow* a, const ReviewRow* b) {
        if (const int order = a->code.compare(b->code); order != 0)
            return order < 0;
        return a->text < b->text;
    });
    // Each ticked code will have held its rows' texts and the table's, of which one stays.
    qsizetype replaced = 0;
    for (auto begin = ticked.begin(); begin != ticked.end();) {
        const auto end = std::find_if(
            begin, ticked.end(), [&](const ReviewRow* row) { return row->code != (*begin)->code; });
        qsizetype texts = 0;
        for (auto at = begin; at != end; ++at) {
            if (at == begin || (*at)->text != (*(at - 1))->text)
                ++texts;
        }
        for (const QString& inTable : tableTexts((*begin)->code)) {
            const auto same = std::lower_bound(
                begin, end, inTable,
                [](const ReviewRow* row, const QString& text) { return row->text < text; });
            // The search gives the first text not less than the wanted one, so a hit has to be
            // confirmed; a text found among the ticked rows has been counted already.
            if (same == end || (*same)->text != inTable)
                ++texts;
        }
        // A group holds at least one row, so at least one text was counted and this never goes
        // below zero.
        replaced += texts - 1;
        begin = end;
    }
    return replaced;
}

} // namespace tovalune
