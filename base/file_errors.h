#pragma once

// Why a file could not be read or written, in the user's language. The system's own text
// follows in brackets, so that a search for it or a report to a helper still finds the
// cause: "磁盘空间不足（No space left on device）".

#include <QString>

class QFileDevice;

namespace tovalune {

// Which way a failed file operation went: a missing file or a refused permission means a
// different thing when reading than when writing.
enum class FileOperation { Read, Write };

// The reason for a failure with the C library's error number (errno), with the system's
// text after it.
QString describeSystemError(int errorNumber, FileOperation operation);

// The reason for the failure a QFileDevice reports after a failed call. Qt keeps only the
// system's text of the error, so the error is recognised by that text (errno on POSIX,
// the system's own codes on Windows); a text that is Qt's own gets a reason by the kind
// of error Qt names.
QString describeFileError(const QFileDevice& file, FileOperation operation);

// By default the system ends a process whose write goes past its file-size limit
// (SIGXFSZ). After this call such a write fails with "file too large" and is reported like
// any other failed write, so that neither a save nor the log can end the program. Safe to
// call any number of times.
void reportFileSizeLimitAsError();

} // namespace tovalune
