#pragma once

// The commands that move the table between files: 导入, 保存, 另存为, 恢复备份…, the
// read at start-up and 重新载入; and the answer to the document's question about a file
// another program changed. What a save or a read shows beyond them (the list, the counts,
// the notices, Rime's state) follows the document by itself.

#include "app/document/document_questions.h"

#include <QObject>
#include <QString>

namespace tovalune {

class AppSettings;
class CommandFeedback;
class PhraseDocument;
class StatusNotices;

class FileCommands final : public QObject, public DocumentQuestions {
    Q_OBJECT
public:
    // Becomes the document's answerer. A change another program made to the file is said
    // in `notices` while the window is idle, with 重新载入.
    FileCommands(PhraseDocument* document, AppSettings* settings, CommandFeedback* feedback,
                 StatusNotices* notices, QObject* parent = nullptr);

    // 导入: the open dialog, then importFile.
    void importPhrases();
    // Reads `path` as the current file and says so.
    void importFile(const QString& path);
    // The file of the last run, read at start-up; a failure is said in the error box.
    void openAtStartUp(const QString& path);
    // 保存: to the current file, or Save As without one or when the write fails.
    void save();
    // 另存为: the save dialog, then the save to the file chosen.
    void saveAs();
    // 恢复备份…: the current file's backups; the one picked is restored.
    void chooseBackup();
    // Writes the backup over the current file and reads it; undone like any change.
    void restoreBackup(const QString& backupPath);
    void reload();

    FileChangedAnswer askFileChanged(const QString& path) override;

private:
    void showSaveFailure(const QString& reason);
    void showChangesOnDisk(StatusNotices* notices);
    // Stores `path` as the file to open at the next start, when it is not already.
    void rememberLastFile(const QString& path);

    PhraseDocument* m_document;
    AppSettings* m_settings;
    // The file this window last stored as config.json's last_file.
    QString m_lastFileStored;
    CommandFeedback* m_feedback;
};

} // namespace tovalune
