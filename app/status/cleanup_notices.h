#pragma once

// The status bar's word on entries the save clean-up drops: after a save or Organize that
// dropped some (with 恢复 for the copy it made, and 查看 for lines it could not read), and
// once per file when a file is read that holds such entries (保留它们, 查看).

#include "app/document/phrase_document.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tovalune {

class StatusNotices;

class CleanupNotices : public QObject {
    Q_OBJECT
public:
    // The window's commands behind the notices' buttons.
    struct Host {
        std::function<CleanupMode()> cleanupMode;
        std::function<void()> keepAll;
        std::function<void()> checkTable;
        std::function<void()> showUnrecognized;
        std::function<void(const QString& backup)> restore;
        std::function<void(qsizetype row)> selectRow;
        // A save dropped lines it could not read: the table before it and its copy.
        std::function<void(const PhraseLines& before, const std::optional<QString>& backup)>
            rememberUnrecognized;
    };

    CleanupNotices(const PhraseDocument* document, StatusNotices* notices, Host host,
                   QWidget* window);

    // After a write: what its clean-up dropped, against the table before it.
    void reportRemoved(std::optional<PhraseDocument::CleanupBaseline> cleanup,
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

private:
    const PhraseDocument* m_document;
    StatusNotices* m_notices;
    Host m_host;
    QWidget* m_window;
    QSet<QString> m_filesWarned;
    // The copy the last save that dropped entries made: what its 恢复 brings back.
    std::optional<QString> m_backup;
    ReadingReport m_reading;
};

} // namespace tovalune
