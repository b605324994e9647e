#pragma once

// Every modal message box and file dialog of the main window goes through this
// interface, so tests can answer them without a screen.

#include "app/document/document_questions.h"
#include "app/document/phrase_backups.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace tovalune {

class MergeSession;
class SyncSession;

enum class MessageKind {
    Error,       // titled "错误"
    Warning,     // titled "警告"
    Information, // titled "成功"
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // Shows a modal message box and returns once the user has closed it. `parent` is
    // null while the main window is not shown yet.
    virtual void showMessage(QWidget* parent, MessageKind kind, const QString& text) = 0;

    // Modal native file dialogs; an empty result means cancelled. `filters` are Qt name
    // filters such as "文本文件 (*.txt)". `title` names the command (empty: the toolkit's
    // own 打开 or 另存为). `suggestedName`, when given, is the name the save dialog offers;
    // choosing another file type gives it that type's extension.
    virtual QString getOpenFileName(QWidget* parent, const QString& title,
                                    const QStringList& filters) = 0;
    virtual QString getSaveFileName(QWidget* parent, const QString& title,
                                    const QStringList& filters, const QString& defaultSuffix,
                                    const QString& suggestedName) = 0;

    // A modal list to pick one of `items` from: the index chosen, or -1 when cancelled.
    virtual int chooseItem(QWidget* parent, const QString& title, const QString& label,
                           const QStringList& items) = 0;

    // Asks what to do with a file another program changed: 重新载入, 覆盖 or 取消
    // (closing the box is 取消).
    virtual FileChangedAnswer askFileChanged(QWidget* parent, const QString& text) = 0;

    // Asks before a change the user should see first: `text` says what will happen,
    // `details` shows it in full. True to go on.
    virtual bool confirmChange(QWidget* parent, const QString& title, const QString& text,
                               const QString& details) = 0;

    // Lists the backups of `file`, newest first, and returns the position of the one to
    // restore, or nothing when cancelled.
    virtual std::optional<qsizetype> chooseBackup(QWidget* parent, const QString& file,
                                                  const QList<BackupChoice>& backups) = 0;

    // 合并导入: starts `session`, shows its review, and returns true when the user chose
    // 添加所选 on a complete review.
    virtual bool reviewMerge(QWidget* parent, MergeSession& session) = 0;

    // 从其他电脑合并…: starts `session`, shows its three-way review, and returns true when
    // the user chose 合并所选 on a complete review.
    virtual bool reviewSyncMerge(QWidget* parent, SyncSession& session) = 0;
};

} // namespace tovalune
