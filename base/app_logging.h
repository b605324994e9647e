#pragma once

// The process-wide log: records "{time} - {level} - {message}" go to the daily log file
// tovalune_YYYYMMDD.log in the log folder (UTF-8, appended, CR LF) and to standard error.

#include <QDateTime>
#include <QDir>
#include <QLoggingCategory>
#include <QString>

namespace tovalune::logging {

Q_DECLARE_LOGGING_CATEGORY(lcTovalune)

enum class Level { Info, Warning, Error };

// "2026-12-17 09:05:03,042 - INFO - 程序启动" (milliseconds truncated, no line break).
QString formatRecord(const QDateTime& time, Level level, const QString& message);

// Creates `logFolder` for the user alone when nothing exists there (and the folders
// missing above it), opens the day's log file in it for appending and installs the
// message handler. When the file cannot be opened the log goes to standard error alone,
// and that is said once there. Returns the log file's path, or an empty string without a
// file.
QString setup(const QString& logFolder, const QDate& today);

// Closes the log file and restores the previous message handler (used by tests and at
// exit).
void shutdown();

void info(const QString& message);
void error(const QString& message);

} // namespace tovalune::logging
