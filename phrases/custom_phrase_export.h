#pragma once

// The phrase table in the "code,order=text" custom-phrase format that several Chinese
// input methods and fcitx5's pinyin read, so the user can take their phrases there.

#include "phrases/phrase_lines.h"

#include <QByteArray>

namespace tovalune {

// One line per entry Rime offers, codes in the order they first appear in the table,
// within a code in Rime's candidate order numbered from 1. A multi-line phrase becomes a
// quoted value with "\n" between its lines (its indentation kept); so does a text that
// starts with a quote or "#", which the format would read otherwise. UTF-8, LF.
QByteArray renderCustomPhrases(const PhraseLines& lines);

} // namespace tovalune
