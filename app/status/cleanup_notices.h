#pragma once

// The status bar's word on entries the save clean-up drops: after a save or Organize that
// dropped some (with 恢复 for the copy it made, and 查看 for lines it could not read), and
// once per file when a file is read that holds such entries (保留它们, 查看). It follows
// the phrase document's reads and saves, and the keep-everything setting.

#include "app/document/phrase_document.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class QWidget;

namespace tovalune {

class AppSettings;
class StatusNotices;

class CleanupNotices : public QObject {
    Q_OBJECT
public:
    CleanupNotices(PhraseDocument* document, AppSettings* settings, StatusNotices* notices,
                   QWidget* window);

Q_SIGNALS:
    // The buttons that open other parts: 查看 of lines no entry at all (the check panel),
    // 查看 of the lines a save could not read, 恢复 of the copy a save made, and a line
    // picked in a list.
    void checkRequested();
    void unrecognizedRequested();
    void restoreRequested(const QString& backup);
    void rowPicked(qsizetype row);

private:
    void afterRead(const QString& path, PhraseDocument::ReadCause cause);
    // After a write: what its clean-up dropped, against the table before it.
    void reportRemoved(const std::optional<PhraseDocument::CleanupBaseline>& cleanup,
                       const std::optional<QString>& backup);
    // After a read: what the next save would drop from the file at `path`, once per file.
    void warnAboutLosses(const QString& path);
    // 保留同码多词 was turned on: nothing is dropped any more.
    void keepAllTurnedOn();
    // The file's warning is given again at its next read.
    void forgetFile(const QString& path);
    // 查看: the lines whose entries the save would drop, with their numbers.
    void showLosses();
    // After a read: the lines the reading rule left out of the table (lines in the
    // header's place, exact repeats), said until the next read, with 查看.
    void reportReading(const ReadingReport& report);
    void showReadingLosses();

    PhraseDocument* m_document;
    AppSettings* m_settings;
    StatusNotices* m_notices;
    QWidget* m_window;
    QSet<QString> m_filesWarned;
    // The copy the last save that dropped entries made: what its 恢复 brings back.
    std::optional<QString> m_backup;
    ReadingReport m_reading;
};

} // namespace tovalune
