#pragma once

// 文件 → 从其他电脑合并…: the merge review for another computer's copy (or a cloud
// drive's conflict copy), compared three ways. It has the look of 合并导入's review: the
// table of entries with their status and tick, a summary, 合并所选. Changes and conflicts
// show this computer's entry beside the other's. It opens sorted by status, so that the
// changes come first and the entries both sides have (已有) last; the line of statuses
// above the table shows one status alone.

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;
class QTableView;

namespace tovalune {

class MergeReviewFilter;
class StatusFilterBar;
class SyncReviewModel;
class SyncSession;

class SyncMergeDialog final : public QDialog {
    Q_OBJECT
public:
    // `session` must outlive the dialog; the dialog starts it.
    explicit SyncMergeDialog(SyncSession& session, QWidget* parent = nullptr);

private:
    void onFinished();
    void updateSummary();
    void tickShown(bool ticked);
    void showStatus(std::optional<int> status);

    SyncSession& m_session;
    SyncReviewModel* m_model = nullptr;
    QLabel* m_problemLabel = nullptr;
    MergeReviewFilter* m_filter = nullptr;
    StatusFilterBar* m_statusBar = nullptr;
    QTableView* m_view = nullptr;
    QLabel* m_summaryLabel = nullptr;
    QPushButton* m_mergeButton = nullptr;
    QPushButton* m_tickAll = nullptr;
    QPushButton* m_tickNone = nullptr;
};

} // namespace tovalune
