#pragma once

#include "app/dialogs/user_dialogs.h"
#include "app/merge/merge_session.h"
#include "app/merge/sync_session.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace tovalune::testing {

// Answers the window's dialogs from queues and records every message box.
class FakeDialogs final : public UserDialogs {
public:
    struct Message {
        MessageKind kind;
        QString text;
        bool hadParent;
    };

    std::vector<Message> messages;
    std::deque<QString> openFileAnswers;
    std::deque<QString> saveFileAnswers;
    std::deque<int> itemAnswers;
    QStringList lastItems;
    int chooseItemCalls = 0;
    int openFileCalls = 0;
    int saveFileCalls = 0;
    QStringList lastFilters;
    QString lastDefaultSuffix;
    // The last file dialog's title (empty: the toolkit's own) and the name it offered.
    QString lastFileDialogTitle;
    QString lastSuggestedName;
    // Runs while a message box is "open", to look at the window at that moment.
    std::function<void(const Message&)> onMessage;
    // Runs while the save dialog is "open".
    std::function<void()> onSaveDialog;
    // "文件已被其他程序修改：{path}": the questions asked and the answers to give; with no
    // answer queued the question counts as cancelled.
    QStringList fileChangedQuestions;
    std::deque<FileChangedAnswer> fileChangedAnswers;
    // The restore list: what it was shown and the row to choose (none: cancelled).
    std::vector<QList<BackupChoice>> backupLists;
    std::deque<std::optional<qsizetype>> backupAnswers;

    void showMessage(QWidget* parent, MessageKind kind, const QString& text) override
    {
        messages.push_back({kind, text, parent != nullptr});
        if (onMessage)
            onMessage(messages.back());
    }

    QString getOpenFileName(QWidget*, const QString& title, const QStringList& filters) override
    {
        ++openFileCalls;
        lastFileDialogTitle = title;
        lastFilters = filters;
        return takeFrom(openFileAnswers);
    }

    QString getSaveFileName(QWidget*, const QString& title, const QStringList& filters,
                            const QString& defaultSuffix, const QString& suggestedName) override
    {
        ++saveFileCalls;
        lastFileDialogTitle = title;
        lastFilters = filters;
        lastDefaultSuffix = defaultSuffix;
        lastSuggestedName = suggestedName;
        if (onSaveDialog)
            onSaveDialog();
        return takeFrom(saveFileAnswers);
    }

    int chooseItem(QWidget*, const QString&, const QString&, const QStringList& items) override
    {
        ++chooseItemCalls;
        lastItems = items;
        if (itemAnswers.empty())
            return -1; // an unexpected list counts as cancelled
        const int answer = itemAnswers.front();
        itemAnswers.pop_front();
        return answer;
    }

    FileChangedAnswer askFileChanged(QWidget*, const QString& text) override
    {
        fileChangedQuestions.append(text);
        if (fileChangedAnswers.empty())
            return FileChangedAnswer::Cancel;
        const FileChangedAnswer answer = fileChangedAnswers.front();
        fileChangedAnswers.pop_front();
        return answer;
    }

    // Questions before a change, with their details; unanswered ones are cancelled.
    struct Confirmation {
        QString text;
        QString details;
    };
    std::vector<Confirmation> confirmations;
    std::deque<bool> confirmAnswers;

    bool confirmChange(QWidget*, const QString&, const QString& text,
                       const QString& details) override
    {
        confirmations.push_back({text, details});
        if (confirmAnswers.empty())
            return false;
        const bool answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }

    std::optional<qsizetype> chooseBackup(QWidget*, const QString&,
                                          const QList<BackupChoice>& backups) override
    {
        backupLists.push_back(backups);
        if (backupAnswers.empty())
            return std::nullopt;
        const std::optional<qsizetype> answer = backupAnswers.front();
        backupAnswers.pop_front();
        return answer;
    }

    // 合并导入: how often the review was shown, and what the user does in it (the session
    // is read to the end first); without it the review is closed without adding.
    int mergeReviews = 0;
    std::function<bool(MergeSession&)> onMergeReview;

    bool reviewMerge(QWidget*, MergeSession& session) override
    {
        ++mergeReviews;
        session.start();
        session.runToEnd();
        return onMergeReview ? onMergeReview(session) && session.isComplete() : false;
    }

    // 从其他电脑合并…: how often the review was shown, and what the user does in it (the
    // session is read to the end first); without it the review is closed without merging.
    int syncReviews = 0;
    std::function<bool(SyncSession&)> onSyncReview;

    bool reviewSyncMerge(QWidget*, SyncSession& session) override
    {
        ++syncReviews;
        session.start();
        session.runToEnd();
        return onSyncReview ? onSyncReview(session) && session.isComplete() : false;
    }

    QStringList texts() const
    {
        QStringList all;
        for (const Message& message : messages)
            all.append(message.text);
        return all;
    }

private:
    static QString takeFrom(std::deque<QString>& answers)
    {
        if (answers.empty())
            return {}; // an unexpected dialog counts as cancelled
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace tovalune::testing
