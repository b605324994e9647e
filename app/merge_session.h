#pragma once

// One 合并导入: the source file's bytes, the encoding and format they are read in, and
// the review of what they would add. A long source is read in steps between events (a
// zero-interval timer), so the window stays responsive and 取消 can stop it: reading is
// a pure computation over data this object owns, and a timer needs neither a second
// thread nor Qt Concurrent, which the Windows build's Qt leaves out.

#include "base/text_decoding.h"
#include "phrases/merge_review.h"
#include "phrases/phrase_source.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QTimer;

namespace tovalune {

class MergeSession final : public QObject {
    Q_OBJECT
public:
    MergeSession(QString path, QByteArray bytes, const PhraseLines& table, ReviewRules rules,
                 QObject* parent = nullptr);

    const QString& path() const { return m_path; }
    text::TextEncoding encoding() const { return m_encoding; }
    // The format read in: the guess, or the user's choice; nothing when the content fits
    // no format and none was chosen.
    std::optional<SourceFormat> format() const { return m_format; }
    // Why the source cannot be read as chosen (bytes that do not decode, no format, a
    // binary file with nothing readable), or empty.
    const QString& problem() const { return m_problem; }

    // Decodes the bytes and reads them, in steps; `finished` follows.
    void start();
    void setEncoding(text::TextEncoding encoding);
    void setFormat(SourceFormat format);
    // Stops reading; the review stays incomplete and adds nothing.
    void cancel();
    // Reads to the end without returning to the event loop.
    void runToEnd();

    bool isRunning() const;
    bool isComplete() const { return m_problem.isEmpty() && m_review.isComplete(); }
    MergeReview& review() { return m_review; }
    const MergeReview& review() const { return m_review; }

Q_SIGNALS:
    void progressChanged(int percent);
    // Reading ended: complete, or with a problem, or cancelled.
    void finished();

private:
    void decodeAndRestart();
    void restart();
    void readSome();

    QString m_path;
    QByteArray m_bytes;
    text::TextEncoding m_encoding;
    std::optional<SourceFormat> m_format;
    QString m_text;
    QString m_problem;
    MergeReview m_review;
    QTimer* m_timer = nullptr;
};

} // namespace tovalune
