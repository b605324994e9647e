#pragma once

// macOS's text replacements (文本替换) as the system exports them: an XML property list,
// an array of dictionaries each holding a `shortcut` and a `phrase` string. Read with
// QXmlStreamReader, which loads no DTD and resolves no external entity; a document type
// with declarations of its own is refused before anything in the body is read, so no
// entity the file declares is ever expanded.

#include "phrases/custom_phrase_export.h"
#include "phrases/phrase_lines.h"
#include "phrases/phrase_source.h"

#include <QByteArrayView>

namespace tovalune {

// A SourceReader: about `entryBudget` entries per call. Each shortcut becomes a code as
// written (the review makes capitals small); the order of a shortcut's phrases in the file
// becomes their order. A document that is not such a list, or breaks off, sets
// `cursor.problem` with the line and a reason in Chinese; the entries before it stay in
// `out`.
void readTextReplacements(QStringView text, ReadCursor& cursor, qsizetype entryBudget,
                          QList<IncomingEntry>& out);

// A binary property list ("bplist00"), which macOS writes unless asked for XML.
bool isBinaryPropertyList(QByteArrayView bytes);

// What to tell the user of a binary property list: what it is and how to get the XML.
QString binaryPropertyListProblem();

// The entries Rime offers, each code's texts in candidate order; a multi-line phrase
// keeps its lines (and their indentation). A text with characters XML cannot hold is
// left out. UTF-8.
ExportedFile renderTextReplacements(const PhraseLines& lines);

} // namespace tovalune
