#pragma once

// Copies of the phrase table that cloud drives leave beside it when two computers changed
// it at once: "custom_phrase (1).txt" (Google Drive, OneDrive), "custom_phrase 2.txt"
// (iCloud), "custom_phrase-DESKTOP-ABC.txt" (OneDrive), Syncthing's
// "custom_phrase.sync-conflict-….txt", Dropbox's "custom_phrase (…'s conflicted copy
// ….txt" and the like. Rime reads none of them, so what they hold is lost unless merged.

#include <QString>
#include <QStringList>

namespace tovalune {

// Whether `candidate`, a name in the table's folder, has the shape of a conflict copy of
// the table named `tableName`: the table's base name, then a space, '-', '.', '(' or a
// Chinese mark of a copy, and the table's extension. Another table that only begins
// alike ("custom_phrase_double.txt") and the program's own unfinished writes are not.
bool isConflictCopyName(const QString& tableName, const QString& candidate);

// Whether the start of `bytes` holds a phrase line: a copy of a phrase table does.
bool holdsPhraseLines(const QByteArray& bytes);

// The conflict copies beside the table at `tablePath`, by name, that are regular files
// holding phrase lines. Never throws: a file that cannot be looked at is left out.
QStringList conflictCopiesBeside(const QString& tablePath);

} // namespace tovalune
