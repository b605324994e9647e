#pragma once

// 文件 → 合并导入…: what a source file would add to the table, before anything is added.
// The encoding and the format it is read in (both guessed, both can be chosen), a
// progress bar with 取消 while a long source is read, the table of incoming entries with
// their status, and 添加所选.

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QWidget;

namespace tovalune {

class MergeReviewModel;
class MergeSession;

class MergeDialog final : public QDialog {
    Q_OBJECT
public:
    // `session` must outlive the dialog; the dialog starts it.
    explicit MergeDialog(MergeSession& session, QWidget* parent = nullptr);

    // Reading runs this long before the progress bar and 取消 show.
    static constexpr int kProgressDelayMs = 500;

private:
    void showChoices();
    void onProgress(int percent);
    void onFinished();
    void updateSummary();
    void chooseEncoding(int index);
    void chooseFormat(int index);

    MergeSession& m_session;
    MergeReviewModel* m_model = nullptr;
    QLabel* m_fileLabel = nullptr;
    QComboBox* m_encodingBox = nullptr;
    QComboBox* m_formatBox = nullptr;
    QLabel* m_problemLabel = nullptr;
    QWidget* m_progressRow = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QTableView* m_view = nullptr;
    QLabel* m_summaryLabel = nullptr;
    QPushButton* m_addButton = nullptr;
    qint64 m_startedAt = 0;
};

} // namespace tovalune
