#pragma once

// One 合并导入: the source file's bytes, the encoding and format they are read in, and
// the review of what they would add. The file is read, decoded and reviewed on a thread
// of its own, in steps that look for 取消 between them, so that the window keeps
// answering whatever the source holds; the window sees a review only once it is
// complete. Each reading (the first, or one in another encoding or format) gets its own
// review, which replaces the session's when it is done.

#include "base/text_decoding.h"
#include "phrases/merge_review.h"
#include "phrases/phrase_source.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QThread;
class QTimer;

namespace tovalune {

class MergeSession final : public QObject {
    Q_OBJECT
public:
    // Reads the file at `path` (a regular file, up to base/source_file's limit).
    MergeSession(QString path, const PhraseLines& table, ReviewRules rules,
                 QObject* parent = nullptr);
    // A source whose bytes are at hand.
    MergeSession(QString path, QByteArray bytes, const PhraseLines& table, ReviewRules rules,
                 QObject* parent = nullptr);
    ~MergeSession() override;

    const QString& path() const { return m_path; }
    // The encoding read in: detected, or the user's choice.
    text::TextEncoding encoding() const { return m_encoding; }
    // The format read in: the guess, or the user's choice; nothing when the content fits
    // no format and none was chosen.
    std::optional<SourceFormat> format() const { return m_format; }
    // Why the source cannot be read as chosen (a file that is not a regular one or is too
    // large, bytes that do not decode, no format, a binary file with nothing readable),
    // or empty.
    const QString& problem() const { return m_problem; }

    // Reads and reviews the source; progressChanged follows while it runs, then finished.
    void start();
    void setEncoding(text::TextEncoding encoding);
    void setFormat(SourceFormat format);
    // Stops reading at once; the review stays incomplete and adds nothing.
    void cancel();
    // Waits for the reading to end (tests and scripted use).
    void runToEnd();

    bool isRunning() const { return m_run != nullptr; }
    bool isComplete() const { return m_problem.isEmpty() && m_complete; }
    MergeReview& review() { return m_review; }
    const MergeReview& review() const { return m_review; }

Q_SIGNALS:
    void progressChanged(int percent);
    // Reading ended: complete, or with a problem, or cancelled.
    void finished();

private:
    struct Run;

    void startRun();
    // Lets the running thread end on its own; it touches nothing of the session's.
    void abandonRun();
    void collect(const std::shared_ptr<Run>& run);
    void showProgress();
    // The encoding and format the reading has settled on so far.
    void takeChoices(const Run& run);

    QString m_path;
    QByteArray m_bytes;
    bool m_haveBytes = false;
    text::TextEncoding m_encoding = text::TextEncoding::Utf8;
    bool m_encodingKnown = false;
    std::optional<SourceFormat> m_format;
    bool m_formatChosen = false;
    QString m_problem;
    PhraseLines m_table;
    ReviewRules m_rules;
    MergeReview m_review;
    bool m_complete = false;

    std::shared_ptr<Run> m_run;
    QThread* m_thread = nullptr;
    // Threads of readings given up, waited for when the session ends.
    std::vector<QThread*> m_abandoned;
    QTimer* m_progressTimer = nullptr;
    int m_shownPercent = -1;
};

} // namespace tovalune
