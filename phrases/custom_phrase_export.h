#pragma once

// The phrase table in the "code,order=text" custom-phrase format that several Chinese
// input methods and fcitx5's pinyin read, so the user can take their phrases there; and
// what every export shares: the entries Rime offers, code by code.

#include "phrases/phrase_lines.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace tovalune {

// One code's entries as Rime offers them: its texts in candidate order, as stored (the
// lines of a multi-line phrase joined with U+2029, their indentation kept).
struct ExportGroup {
    QString code;
    QStringList texts;
};

// Codes in the order they first appear in the table.
std::vector<ExportGroup> exportGroups(const PhraseLines& lines);

// A file for another program, and what it could not hold.
struct ExportedFile {
    QByteArray bytes;
    qsizetype entries = 0;
    // One line for each entry left out: its code, its text and why.
    QStringList leftOut;
};

// "{code}「{text}」：{why}", a multi-line text shown on one line.
QString leftOutEntry(const QString& code, const QString& text, const QString& why);

// One line per entry Rime offers, codes in the order they first appear in the table,
// within a code in Rime's candidate order numbered from 1. A multi-line phrase becomes a
// quoted value with "\n" between its lines (its indentation kept); so does a text that
// starts with a quote or "#", or with or after a space, which the format would read
// otherwise. A code the format cannot hold (a comma, '=' or a space in it, or a ';' or
// '#' first) is left out. UTF-8, LF.
ExportedFile exportCustomPhrases(const PhraseLines& lines);

// The bytes of exportCustomPhrases.
QByteArray renderCustomPhrases(const PhraseLines& lines);

} // namespace tovalune
