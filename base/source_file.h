#pragma once

// Files another program wrote, chosen as a source to bring phrases in from. Only a
// regular file is read, and only up to a size: a named pipe would wait for a writer for
// ever, a device such as /dev/zero never ends, and a file far larger than any phrase
// list would only fill the memory.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tovalune {

// The largest source read: a Rime dictionary of three million lines fits.
inline constexpr qint64 kSourceFileLimit = qint64(64) << 20;

// Whether `path` names a regular file of at most `limit` bytes that can be opened for
// reading; throws Failure saying why not. Looks at the file without opening it, so it
// never waits.
void checkSourceFile(const QString& path, qint64 limit = kSourceFileLimit);

// The file's bytes, read in pieces; nothing once `keepGoing` says to stop. Throws Failure
// for anything but a regular file of at most `limit` bytes, and when reading fails. The
// file is opened without waiting, so a path swapped for a pipe is refused too.
std::optional<QByteArray> readSourceFile(const QString& path, qint64 limit = kSourceFileLimit,
                                         const std::function<bool()>& keepGoing = {});

} // namespace tovalune
