#pragma once

// One merge from another computer's copy of the table: the copy is read (up to
// base/source_file's limit, in any encoding the readers know, with any line ends),
// compared three ways with the table and the base on a thread of its own, and the rows of
// the review are kept with the user's ticks. The window sees the rows once complete.

#include "phrases/sync_merge.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace tovalune {

class SyncSession final : public QObject {
    Q_OBJECT
public:
    // `source` names the copy to the user: an installation id or a file name. `base` is
    // what the copy held when last merged; nothing for a first merge.
    SyncSession(QString source, QString path, std::optional<QByteArray> base,
                const PhraseLines& table, CleanupMode mode, QObject* parent = nullptr);
    ~SyncSession() override;

    const QString& source() const { return m_source; }
    const QString& path() const { return m_path; }
    bool isFirstMerge() const { return !m_base.has_value(); }

    void start();
    // Stops waiting for the reading; the review stays incomplete and changes nothing.
    void cancel();
    // Waits for the reading to end (tests and scripted use).
    void runToEnd();

    bool isRunning() const { return m_thread != nullptr; }
    bool isComplete() const { return m_complete; }
    // Why the copy could not be read, or empty.
    const QString& problem() const { return m_problem; }

    const std::vector<SyncRow>& rows() const { return m_rows; }
    const std::vector<bool>& ticks() const { return m_ticks; }
    void setTicked(std::size_t row, bool ticked);
    qsizetype tickedCount() const;
    // The copy's bytes as read: the base of the next merge once this one is applied.
    const QByteArray& copyBytes() const { return m_copyBytes; }

Q_SIGNALS:
    void finished();

private:
    struct Run;
    void collect();

    QString m_source;
    QString m_path;
    std::optional<QByteArray> m_base;
    PhraseLines m_table;
    CleanupMode m_mode;
    std::shared_ptr<Run> m_run;
    QThread* m_thread = nullptr;
    bool m_complete = false;
    QString m_problem;
    std::vector<SyncRow> m_rows;
    std::vector<bool> m_ticks;
    QByteArray m_copyBytes;
};

// The copy's (or a base's) bytes as a table: decoded from the encoding they are in, line
// ends read as the reading rule reads them. Throws Failure.
PhraseLines readCopyTable(const QByteArray& bytes);

// The name the review shows for a status: 新增, 已删除, 已修改, 冲突, 已有.
QString syncStatusName(SyncStatus status);

} // namespace tovalune
