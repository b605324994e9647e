#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>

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

// The same with the file's content given as pieces written one after the other (a header
// and a buffer of lines), so that a caller need not join them into one array first.
AtomicWriteReport writeFileAtomically(const QString& path, std::span<const QByteArrayView> pieces,
                                      NewFileAccess access = NewFileAccess::Default);

namespace detail {

// Steps another helper adds to an atomic write. `beforeReplace` runs once every byte of
// the new content is on disk and before it is renamed over the file, with the file that
// is about to be replaced (the link's target for a link); a Failure it throws cancels the
// write. `replaced` runs after the rename, `notReplaced` when the rename failed.
struct AtomicWriteSteps {
    std::function<void(const QString& target)> beforeReplace;
    std::function<void()> replaced;
    std::function<void()> notReplaced;
};

AtomicWriteReport writeFileAtomically(const QString& path, std::span<const QByteArrayView> pieces,
                                      NewFileAccess access, const AtomicWriteSteps& steps);

// Makes the folder's entries durable: after a rename or a link, the folder must reach the
// disk as well as the file. Does nothing where folders cannot be synced.
void syncFolder(const QString& folder);

} // namespace detail

// Whether `candidateName`, in the folder of a file named `fileName`, has the name that an
// atomic write of that file gives its complete copy just before renaming it over the
// file: QSaveFile's temporary-name template, the last run of six or more 'X' in the name
// (or ".XXXXXX" appended when there is none) filled with random ASCII letters. A process
// killed between that link and the rename leaves the copy behind.
bool isInterruptedWriteLeftover(const QString& fileName, const QString& candidateName);

} // namespace tovalune
