#pragma once

// 编辑 → 检查短语表…: a window beside the main one that lists every problem of the
// phrase table, one row each, and offers the safe fixes. The check runs on a worker
// thread over a copy of the table (the copy shares the table's bytes), so the panel is
// there at once with a progress bar and the main window stays usable; the copy is never
// written to, and the result comes back to this thread as one queued call. The panel
// changes nothing itself: clicking a row and the fix buttons are signals the main window
// acts on.

#include "phrases/phrase_check.h"
#include "phrases/phrase_lines.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QThread;
class QTimer;

namespace tovalune {

class PhraseProblemModel;

class PhraseCheckPanel final : public QWidget {
    Q_OBJECT
public:
    explicit PhraseCheckPanel(QWidget* parent = nullptr);
    ~PhraseCheckPanel() override;

    // Checks `lines` and lists what is wrong. `lineNumbers` are the numbers shown for the
    // lines (their position plus one when empty); `generation` names the content checked
    // (PhraseLines::generation of the table). A check still running is dropped.
    void startCheck(PhraseLines lines, CheckOptions options, quint64 generation,
                    const QString& heading, std::vector<qsizetype> lineNumbers = {});

    bool isChecking() const { return m_thread != nullptr; }
    quint64 checkedGeneration() const { return m_generation; }
    const PhraseProblemModel& model() const { return *m_model; }
    // The problems at the selected rows, in row order.
    std::vector<PhraseProblem> selectedProblems() const;

    // The file was changed by another program: the list may be out of date until the
    // main window reads it again (and checks again).
    void showFileChangedOnDisk();
    // A line of text under the list: what the last fix did.
    void showOutcome(const QString& text);

Q_SIGNALS:
    // A row was clicked: the position among the lines checked.
    void lineActivated(qsizetype row);
    void fixRequested(const std::vector<tovalune::PhraseProblem>& problems);
    void recheckRequested();
    // The check just finished (also when it found nothing).
    void checkFinished();

private:
    struct Job;
    void finishCheck(const std::shared_ptr<Job>& job);
    void stopCheck();
    void showProgress();
    void updateButtons();

    PhraseProblemModel* m_model = nullptr;
    QTableView* m_view = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_outcome = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_fixSelected = nullptr;
    QPushButton* m_fixAll = nullptr;
    QPushButton* m_recheck = nullptr;
    QTimer* m_progressTimer = nullptr;
    QThread* m_thread = nullptr;
    std::shared_ptr<Job> m_job;
    quint64 m_generation = 0;
    QString m_heading;
    bool m_fileChanged = false;
};

} // namespace tovalune
