#pragma once

// The phrase file: a fixed five-line header, then one phrase line per line. UTF-8; CR
// LF, CR and LF each end a line on reading; every LF is written as CR LF.

#include "phrases/phrase_lines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace tovalune {

// The header written at the top of every saved file, each line ending with LF.
QStringList fixedHeaderLines();

// The reading rule on a file's bytes: lines delivered with LF, the header lines
// dropped, exact duplicates dropped (the first kept). Among the first five lines, a
// well-formed phrase line that does not begin with "#" is an entry, not header, so a
// file without a header loses nothing. Throws Failure when the bytes are not UTF-8.
PhraseLines parsePhraseFile(QByteArray bytes);

// Reads the file at `path` by the reading rule; throws Failure.
PhraseLines readPhraseFile(const QString& path);

// The writing rule: the header, then every line, a missing final LF added, every LF
// written as CR LF.
QByteArray renderPhraseFile(const QStringList& headerLines, const PhraseLines& lines);

// Writes the rendered file atomically; throws Failure.
void writePhraseFile(const QString& path, const QStringList& headerLines, const PhraseLines& lines);

} // namespace tovalune
