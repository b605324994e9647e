/*
 * Builds benchmark input by drawing characters, codes, weights and line kinds from a seeded
 * generator and appending them as UTF-8 bytes. The three public functions start their own
 * generator from the seed and pass it by reference through the helpers, so the order and number of
 * draws is part of the output: adding, removing or moving one draw changes what follows it. The
 * table builder also keeps earlier texts and codes to repeat, and counts shared codes and
 * multi-line texts as it writes.
 */
#include "table_generator.h"

#include <QSet>

#include <array>
#include <string_view>

namespace tovalune::bench {

namespace {

// splitmix64: tiny, fast and identical everywhere, unlike the standard distributions.
class Random {
public:
    explicit Random(std::uint64_t seed)
        : m_state(seed)
    {
    }

    std::uint64_t next()
    {
        // The state only moves by a fixed step, with unsigned wraparound; the shifts and
        // multiplications below scramble a copy, so the mixing never feeds back into the state.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Takes one draw and reduces it to 0 .. bound - 1. The bound must be positive, since zero
    // would divide by zero. The modulo favours low values by an amount that is negligible for
    // bounds this small.
    qsizetype below(qsizetype bound)
    {
        return static_cast<qsizetype>(next() % std::uint64_t(bound));
    }
    // Both ends are included: between(2, 4) is 2 + below(3), so 2, 3 or 4.
    qsizetype between(qsizetype low, qsizetype high) { return low + below(high - low + 1); }
    // True with a probability of `perTenThousand` / 10,000.
    bool chance(int perTenThousand) { return below(10000) < perTenThousand; }

private:
    std::uint64_t m_state;
};

// Picks the sequence length from the size of the code point, then writes six bits per continuation
// byte. U+2029 takes the three-byte branch and becomes E2 80 A9, the bytes the table builder later
// searches for. Surrogates are not checked for, so callers must pass real characters.
void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

constexpr char32_t kIdeographicSpace = 0x3000;
constexpr char32_t kParagraphSeparator = 0x2029;

// Short phrases are the most common; a few run to twelve characters.
qsizetype phraseLength(Random& random)
{
    // A uniform pick from sixteen slots, so repeating a value weights it: two characters come up 4
    // times in 16, twelve once. The mean is 72 / 16 = 4.5 characters.
    static constexpr std::array<qsizetype, 16> lengths{2, 2, 2, 2, 3, 3, 3, 4,
                                                       4, 4, 4, 5, 6, 7, 9, 12};
    return lengths[static_cast<std::size_t>(random.below(lengths.size()))];
}

void appendCjk(QByteArray& out, Random& random, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i)
        appendUtf8(out, char32_t(0x4E00 + random.below(0x9FA5 - 0x4E00 + 1)));
}

void appendMultiLineText(QByteArray& out, Random& random)
{
    // At least two lines, so the text holds at least one U+2029 and is counted as multi-line.
    const qsizetype lines = random.between(2, 4);
    // Format mode 2 indents every line, mode 3 all but the first.
    const bool indentFirst = random.chance(5000);
    for (qsizetype line = 0; line < lines; ++line) {
        if (line > 0)
            appendUtf8(out, kParagraphSeparator);
        if (line > 0 || indentFirst) {
            appendUtf8(out, kIdeographicSpace);
            appendUtf8(out, kIdeographicSpace);
        }
        appendCjk(out, random, random.between(2, 12));
    }
}

void appendLatinText(QByteArray& out, Random& random)
{
    static constexpr std::array<std::string_view, 10> words{
        "hello", "world", "Rime", "wubi", "user@example.com", "Tovalune", "https://example.org",
        "OK",    "C++",   "2024"};
    const qsizetype count = random.between(1, 3);
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            out.append(' ');
        const std::string_view word = words[static_cast<std::size_t>(random.below(words.size()))];
        out.append(word.data(), static_cast<qsizetype>(word.size()));
    }
}

void appendNonBmpText(QByteArray& out, Random& random)
{
    // The three kinds are equally likely for each character, so a short text can by chance consist
    // of BMP characters alone.
    const qsizetype count = random.between(2, 6);
    for (qsizetype i = 0; i < count; ++i) {
        switch (random.below(3)) {
        case 0: // CJK Extension B
            appendUtf8(out, char32_t(0x20000 + random.below(0x2A6DF - 0x20000 + 1)));
            break;
        case 1: // emoticons
            appendUtf8(out, char32_t(0x1F600 + random.below(0x50)));
            break;
        default:
            appendCjk(out, random, 1);
            break;
        }
    }
}

QByteArray freshCode(Random& random)
{
    // Long codes mostly, so that codes repeat about as often in a million-entry table as
    // in a small one; a few short codes repeat by chance.
    const int roll = static_cast<int>(random.below(1000));
    // The default length, drawn even when a short one replaces it. The limits below are
    // cumulative: of 1000 rolls, 2 give one letter, 5 two, 10 three and 50 four, leaving 933 with
    // five to eight.
    qsizetype length = random.between(5, 8);
    if (roll < 2)
        length = 1;
    else if (roll < 7)
        length = 2;
    else if (roll < 17)
        length = 3;
    else if (roll < 67)
        length = 4;
    QByteArray code;
    for (qsizetype i = 0; i < length; ++i)
        code.append(char('a' + random.below(26)));
    return code;
}

// Half the weights are 3, three in ten lie in 1 to 9, and the rest in 10 to 99999.
QByteArray weight(Random& random)
{
    const int roll = static_cast<int>(random.below(10));
    if (roll < 5)
        return QByteArrayLiteral("3");
    if (roll < 8)
        return QByteArray::number(random.between(1, 9));
    return QByteArray::number(random.between(10, 99999));
}

} // namespace

GeneratedTable generatePhraseTable(qsizetype lineCount, std::uint64_t seed)
{
    Random random(seed);
    GeneratedTable table;
    table.lines = lineCount;
    QByteArray& out = table.bytes;
    // An estimate of 34 bytes a line plus room for the header, to avoid repeated reallocation
    // while appending.
    out.reserve(lineCount * 34 + 128);
    out.append("# Rime table\r\n# coding: utf-8\r\n#@/db_name  custom_phrase.txt\r\n"
               "#@/db_type\ttabledb\r\n# no comment\r\n");

    // Holds the code of every entry, repeats included, so a code already used often is more likely
    // to be picked again; the set beside it only answers whether a code has occurred.
    std::vector<QByteArray> codes;
    codes.reserve(static_cast<std::size_t>(lineCount));
    QSet<QByteArray> codesSeen;
    codesSeen.reserve(lineCount);
    // The texts of the last few entries: adding every code of a phrase repeats its text.
    std::array<QByteArray, 8> recentTexts;
    // Counts all new texts, not filled slots: modulo 8 it names the slot to overwrite, the oldest
    // once the array is full, and capped at 8 it bounds the pick.
    qsizetype recentCount = 0;

    for (qsizetype line = 0; line < lineCount; ++line) {
        // About 1 % blank, whitespace-only and comment lines.
        if (random.chance(100)) {
            const int kind = static_cast<int>(random.below(5));
            if (kind < 2)
                out.append("\r\n");
            else if (kind == 2)
                out.append("\xe3\x80\x80\r\n"); // U+3000 alone
            else
                out.append("# \xe5\xa4\x87\xe6\xb3\xa8 ")
                    .append(QByteArray::number(line))
                    .append("\r\n");
            // Such a line still counts towards the requested number, so the table has fewer
            // entries than lines.
            continue;
        }

        QByteArray text;
        if (recentCount > 0 && random.chance(2000)) {
            text = recentTexts[static_cast<std::size_t>(
                random.below(std::min<qsizetype>(recentCount, recentTexts.size())))];
        } else {
            const int kind = static_cast<int>(random.below(1000));
            if (kind < 20)
                appendMultiLineText(text, random);
            else if (kind < 30)
                appendLatinText(text, random);
            else if (kind < 35)
                appendNonBmpText(text, random);
            else
                appendCjk(text, random, phraseLength(random));
            recentTexts[static_cast<std::size_t>(recentCount % recentTexts.size())] = text;
            ++recentCount;
        }
        // Tests the text itself, not the kind drawn, so a repeated multi-line text is counted too.
        if (text.contains("\xe2\x80\xa9"))
            ++table.multiLine;

        QByteArray code;
        if (!codes.empty() && random.chance(850))
            code =
                codes[static_cast<std::size_t>(random.below(static_cast<qsizetype>(codes.size())))];
        else
            code = freshCode(random);
        // Catches chance collisions of fresh codes as well as deliberate reuse.
        if (codesSeen.contains(code))
            ++table.sharedCodes;
        else
            codesSeen.insert(code);
        codes.push_back(code);

        out.append(text)
            .append('\t')
            .append(code)
            .append('\t')
            .append(weight(random))
            .append("\r\n");
    }
    return table;
}

std::vector<QString> generateTypedTexts(qsizetype count, std::uint64_t seed)
{
    Random random(seed);
    std::vector<QString> texts;
    texts.reserve(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        QByteArray text;
        const qsizetype lines = random.chance(8000) ? 1 : random.between(2, 4);
        for (qsizetype line = 0; line < lines; ++line) {
            if (line > 0)
                text.append('\n');
            appendCjk(text, random, phraseLength(random));
            // The TAB is tried only after the double space fails, so it appears in about 4.25 % of
            // lines: 5 % of the remaining 85 %.
            if (random.chance(1500))
                text.append("  ");
            else if (random.chance(500))
                text.append('\t');
            // May add nothing, which leaves the spaces or TAB at the end of the line.
            appendCjk(text, random, random.between(0, 4));
        }
        if (random.chance(2000))
            text.append(' ').append(QByteArray::number(random.between(1, 999)));
        texts.push_back(QString::fromUtf8(text));
    }
    return texts;
}

QString generateLongText(qsizetype codePoints, std::uint64_t seed)
{
    Random random(seed);
    QByteArray text;
    qsizetype written = 0;
    // The length is checked only between lines, so the last one may overshoot by up to 45 code
    // points; the closing counter adds two more, uncounted.
    while (written < codePoints) {
        if (written > 0) {
            text.append('\n');
            ++written;
        }
        text.append("    ");
        const qsizetype length = random.between(20, 40);
        appendCjk(text, random, length);
        text.append("\xef\xbc\x8c"); // ，
        // Counts code points, not bytes: four spaces, the characters and the comma, so 25 for a
        // length of 20.
        written += 4 + length + 1;
    }
    text.append(" 1");
    return QString::fromUtf8(text);
}

} // namespace tovalune::bench
