#pragma once

// 文件 → 合并导入…: what a source file would add to the table, before anything is added.
// The encoding and the format it is read in (both guessed, both can be chosen), a
// progress bar with 取消 in the table's place while the source is read, the table of
// incoming entries with their status (sorted by any column, filtered by status), and
// 添加所选.

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QWidget;

namespace tovalune {

class MergeReviewFilter;
class MergeReviewModel;
class MergeSession;
class StatusFilterBar;

class MergeDialog final : public QDialog {
    Q_OBJECT
public:
    // `session` must outlive the dialog; the dialog starts it.
    explicit MergeDialog(MergeSession& session, QWidget* parent = nullptr);

private:
    void showReading();
    void showChoices();
    void onProgress(int percent);
    void onFinished();
    void updateSummary();
    void chooseEncoding(int index);
    void chooseFormat(int index);
    void tickShown(bool ticked);

    MergeSession& m_session;
    MergeReviewModel* m_model = nullptr;
    QLabel* m_fileLabel = nullptr;
    QComboBox* m_encodingBox = nullptr;
    QComboBox* m_formatBox = nullptr;
    QLabel* m_problemLabel = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_progressPage = nullptr;
    QProgressBar* m_progressBar = nullptr;
    MergeReviewFilter* m_filter = nullptr;
    QTableView* m_view = nullptr;
    StatusFilterBar* m_statusBar = nullptr;
    QLabel* m_summaryLabel = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_tickAll = nullptr;
    QPushButton* m_tickNone = nullptr;
};

} // namespace tovalune
