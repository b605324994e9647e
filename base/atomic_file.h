#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tovalune {

// Reads a whole file. Throws Failure with the reason in Chinese and the system's text
// after it (describeFileError) when it cannot be opened or read (a directory cannot).
QByteArray readWholeFile(const QString& path);

// Who may read a file that a write creates. A file that exists keeps its own permissions.
enum class NewFileAccess {
    Default,   // as the process's umask allows
    OwnerOnly, // read and write for its owner alone (0600 on POSIX)
};

// What a write did beside replacing the file.
struct AtomicWriteReport {
    // Copies that interrupted earlier writes of the same file had left beside it, removed.
    QStringList removedLeftovers;
};

// Replaces the content of `path` with `bytes` atomically: a failed or interrupted write
// leaves the old file whole. Every byte must reach the disk before the rename, whatever
// the size: a full disk, a failed sync or the file-size limit fails the write. A path
// that is a symbolic link is written through to its target and stays a link; an
// existing file keeps its permissions; a file that may not be written is refused. On
// POSIX the folder is synced after the rename. On Linux and macOS the copy carries a
// mark of this program's unfinished save until it has been renamed, and copies that an
// interrupted earlier write of the same file left beside it are removed first, logged
// and reported: only plain files of this user's with a leftover's name
// (isInterruptedWriteLeftover) that carry the mark of a process that has ended. A file
// a person named like a leftover ("custom_phrase.txt.myCopy") is never touched. Throws
// Failure with the reason in Chinese and the system's text after it.
AtomicWriteReport writeFileAtomically(const QString& path, const QByteArray& bytes,
                                      NewFileAccess access = NewFileAccess::Default);

// Whether `candidateName`, in the folder of a file named `fileName`, has the name that an
// atomic write of that file gives its complete copy just before renaming it over the
// file: QSaveFile's temporary-name template, the last run of six or more 'X' in the name
// (or ".XXXXXX" appended when there is none) filled with random ASCII letters. A process
// killed between that link and the rename leaves the copy behind.
bool isInterruptedWriteLeftover(const QString& fileName, const QString& candidateName);

} // namespace tovalune
