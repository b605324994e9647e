#include "editor/format_text.h"

#include "base/unicode_text.h"

#include <QList>
#include <QStringList>

namespace tovalune {

namespace {

// The indentation of modes 2 and 3: two ideographic spaces.
constexpr QStringView kIndent = u"\u3000\u3000";

// A piece counts as a number when every code point has Numeric_Type Decimal or Digit.
// QChar::digitValue(char32_t) is defined exactly for those code points (including the
// superscript, circled and non-BMP digits) and is -1 for CJK numerals, fractions and
// Roman numerals, which carry Numeric_Type Numeric. Iterating code points keeps digits
// outside the BMP from being judged by their surrogate halves.
bool isNumber(QStringView piece)
{
    if (piece.isEmpty())
        return false;
    for (qsizetype i = 0; i < piece.size();) {
        if (QChar::digitValue(text::nextCodePoint(piece, i)) == -1)
            return false;
    }
    return true;
}

// Users paste phrases with a counter or a number at the end; it is not part of the
// phrase, so the last whitespace-separated piece is dropped when it is a number. The
// remaining pieces are joined by single spaces, which also folds the text to one line.
QString dropTrailingNumber(QStringView text)
{
    const QList<QStringView> pieces = text::splitAtWhitespace(text);
    if (pieces.isEmpty() || !isNumber(pieces.constLast()))
        return text.toString();
    QString joined;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        if (i > 0)
            joined += u' ';
        joined += pieces[i];
    }
    return joined;
}

} // namespace

QString format_text(QStringView text, int mode)
{
    if (text.isEmpty())
        return text.toString();
    const QStringView body = text::trimmed(text);
    if (body.isEmpty())
        return QString();

    const QString numberless = dropTrailingNumber(body);

    // Only LF separates lines here: a stored text joined with U+2029 that comes back
    // into the editor stays one line, so its inner indentation is kept.
    const QList<QStringView> lines = QStringView(numberless).split(u'\n');
    QString result;
    bool first = true;
    for (qsizetype position = 0; position < lines.size(); ++position) {
        const QStringView line = text::trimmed(lines[position]);
        if (line.isEmpty())
            continue;
        bool indent = false;
        switch (mode) {
        case 1:
            indent = false;
            break;
        case 2:
            indent = true;
            break;
        case 3:
            indent = position != 0;
            break;
        default:
            continue;
        }
        if (!first)
            result += QChar(text::kParagraphSeparator);
        first = false;
        if (indent)
            result += kIndent;
        result += line;
    }

    // The stored text field may hold no TAB, and runs of spaces are shown as ideographic
    // spaces. TABs go first so that a TAB next to two spaces gives two U+3000.
    const QString ideographicSpace{QChar(text::kIdeographicSpace)};
    result.replace(QChar(text::kTab), ideographicSpace);
    result.replace(QStringLiteral("    "), ideographicSpace);
    result.replace(QStringLiteral("  "), ideographicSpace);
    return result;
}

} // namespace tovalune
