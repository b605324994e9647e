#pragma once

// The phrase file: a fixed five-line header, then one phrase line per line. UTF-8; CR
// LF, CR and LF each end a line on reading; every LF is written as CR LF.

#include "phrases/phrase_lines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace tovalune {

// A line of a file with its number (counted from 1), as the reading rule left it out.
struct NumberedLine {
    qsizetype fileLine = 0;
    std::string text;
};

// What the reading rule left out of a file, for the word said on reading it.
struct ReadingReport {
    // Lines among the first five that hold neither a header line, a comment nor an entry:
    // read as the header, they are not in the table.
    std::vector<NumberedLine> skippedAsHeader;
    // Lines that repeat an earlier line exactly and were merged into it; blank lines are
    // not named.
    std::vector<NumberedLine> mergedRepeats;
    // Whether the file is byte for byte what writing its table gives.
    bool isRendering = false;
};

// The header written at the top of every saved file, each line ending with LF.
QStringList fixedHeaderLines();

// The reading rule on a file's bytes: lines delivered with LF, the header lines
// dropped, exact duplicates dropped (the first kept). Among the first five lines, a
// well-formed phrase line that does not begin with "#" is an entry, not header, so a
// file without a header loses nothing. Throws Failure when the bytes are not UTF-8.
PhraseLines parsePhraseFile(QByteArray bytes);
// The same, saying in `report` what was left out.
PhraseLines parsePhraseFile(QByteArray bytes, ReadingReport& report);

// Whether `bytes` have the shape writing gives (the fixed header, every line ended by CR
// LF); only parsing tells whether lines were merged as well.
bool hasRenderedShape(QByteArrayView bytes);

// Where each of `lines` stands in a file (its line number, from 1) that they were read
// from by the reading rule: each is sought after the one found for the line before it,
// since reading keeps the order of the lines it keeps. 0 for a line the file does not
// hold there (added or changed since the file was written).
std::vector<qsizetype> fileLineNumbers(const PhraseLines& lines, QByteArrayView fileBytes);

// Reads the file at `path` by the reading rule; throws Failure.
PhraseLines readPhraseFile(const QString& path);

// The writing rule: the header, then every line, a missing final LF added, every LF
// written as CR LF.
QByteArray renderPhraseFile(const QStringList& headerLines, const PhraseLines& lines);

// Writes the rendered file atomically; throws Failure.
void writePhraseFile(const QString& path, const QStringList& headerLines, const PhraseLines& lines);

} // namespace tovalune
