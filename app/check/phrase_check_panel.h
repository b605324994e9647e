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

#include <QRect>
#include <QWidget>

#include <memory>
#include <optional>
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
    // lines; without them, the lines are numbered by where they stand in `numberingFile`,
    // the file they were read from, when it holds every one of them, else by their
    // position plus one. `generation` names the content checked (PhraseLines::generation
    // of the table). A check still running is dropped.
    void startCheck(PhraseLines lines, CheckOptions options, quint64 generation,
                    const QString& heading, std::vector<qsizetype> lineNumbers = {},
                    const QString& numberingFile = {});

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

    // Puts the panel, before it is first shown, where the user last put it (`remembered`,
    // while that is on a screen), else beside `window`.
    void placeFor(const QWidget* window, const std::optional<QRect>& remembered);
    // Where a panel of `size` goes beside a window at `window` (frames) on a screen whose
    // free area is `available`: to its right, else to its left, else centred on it; kept
    // on the screen.
    static QRect besideWindow(const QRect& window, const QSize& size, const QRect& available);

Q_SIGNALS:
    // A row was clicked: the position among the lines checked.
    void lineActivated(qsizetype row);
    void fixRequested(const std::vector<tovalune::PhraseProblem>& problems);
    void recheckRequested();
    // The check just finished (also when it found nothing).
    void checkFinished();
    // The user moved or resized the panel: its frame's position and its size, once the
    // move has come to rest.
    void placeChanged(const QRect& geometry);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Job;
    void finishCheck(const std::shared_ptr<Job>& job);
    void stopCheck();
    void showProgress();
    void updateButtons();
    // The frame's position and the size, as placeChanged gives them.
    QRect place() const;
    // Says the new place once the user has put the panel elsewhere than it was put.
    void announcePlace();

    PhraseProblemModel* m_model = nullptr;
    QTableView* m_view = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_outcome = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_fixSelected = nullptr;
    QPushButton* m_fixAll = nullptr;
    QPushButton* m_recheck = nullptr;
    QTimer* m_progressTimer = nullptr;
    QTimer* m_placeTimer = nullptr;
    // Where the panel was put or last said to be; a move to elsewhere is the user's.
    std::optional<QRect> m_place;
    QThread* m_thread = nullptr;
    std::shared_ptr<Job> m_job;
    quint64 m_generation = 0;
    QString m_heading;
    bool m_fileChanged = false;
};

} // namespace tovalune
