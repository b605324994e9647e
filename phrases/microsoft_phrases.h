#pragma once

// Microsoft Pinyin's and Microsoft Wubi's user-defined phrases (用户自定义短语) as their
// settings page exports and imports them: a binary file that starts with "mschxudp".
// Two layouts are in use, Windows 10 1607's and the one from 1703 on; both are read, the
// newer one is written. All numbers are little-endian.
//
// Header, 0x40 bytes: "mschxudp", then (newer) 0x00600002, 1, the offset of the offset
// table, the start and the end of the entry area, the entry count, a timestamp; or
// (older) 1, the offset table, entry area start and end, the count, 0, a timestamp.
// The offset table holds one 32-bit offset per entry, from the entry area's start.
// An entry: 16-bit header size twice (16 newer, 8 older), the 16-bit offset of the phrase
// from the entry's start, the candidate position (1–9) in a byte, the byte 0x06, and in
// the newer layout 8 more bytes; then the code and the phrase in UTF-16LE, each ending
// in a zero unit.

#include "phrases/custom_phrase_export.h"
#include "phrases/phrase_lines.h"
#include "phrases/phrase_source.h"

#include <QByteArrayView>

namespace tovalune {

bool isMicrosoftPhraseFile(QByteArrayView bytes);

struct MicrosoftPhraseRead {
    QList<IncomingEntry> entries;
    // What does not fit the layout, naming the entry and the offset; the entries before
    // it are in `entries`.
    QString problem;
};

// Codes as the file gives them (the review makes capitals small); the candidate position
// becomes the entry's order, and its number (from 1) its source line. The entries take no
// more bytes than the file's entry area holds: offsets that point at the same bytes
// again stop the reading there.
MicrosoftPhraseRead readMicrosoftPhrases(QByteArrayView bytes);

// The newer layout, stamped with `timestamp` (seconds since 1970). A code holds nine
// candidates at most and a phrase one line: other entries are left out.
ExportedFile renderMicrosoftPhrases(const PhraseLines& lines, quint32 timestamp);

} // namespace tovalune
