#pragma once

// Realistic phrase tables for the benchmarks, the same bytes for the same seed on every
// machine: mostly Chinese phrases with Wubi-like codes, some multi-line texts, a few Latin
// and non-BMP texts, shared codes, repeated texts and a sprinkling of blank and comment
// lines, under the fixed header with CR LF line ends.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace tovalune::bench {

struct GeneratedTable {
    QByteArray bytes;          // the whole file, header included
    qsizetype lines = 0;       // lines after the header (entries, blank and comment lines)
    qsizetype sharedCodes = 0; // entries whose code an earlier entry already has
    qsizetype multiLine = 0;   // entries whose text holds U+2029
};

// `lineCount` lines after the header.
GeneratedTable generatePhraseTable(qsizetype lineCount, std::uint64_t seed);

// Phrase texts as a user types them into the editor (for format_text): one to four lines
// separated by LF, some with runs of spaces, a TAB or a trailing number.
std::vector<QString> generateTypedTexts(qsizetype count, std::uint64_t seed);

// One long pasted text of about `codePoints` code points: lines of a poem or an article,
// indented with spaces, with a counter at the end.
QString generateLongText(qsizetype codePoints, std::uint64_t seed);

} // namespace tovalune::bench
