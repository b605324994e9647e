#pragma once

#include <QByteArray>
#include <QString>

namespace tovalune {

// Reads a whole file. Throws Failure with the platform's description when it cannot
// be opened or read (a directory cannot).
QByteArray readWholeFile(const QString& path);

// Replaces the content of `path` with `bytes` atomically: a failed or interrupted write
// leaves the old file whole. A path that is a symbolic link is written through to its
// target and stays a link; an existing file keeps its permissions; a file that may not
// be written is refused. Throws Failure with the platform's description.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace tovalune
