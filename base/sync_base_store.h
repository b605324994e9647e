#pragma once

// What another computer's copy of a phrase file held when it was last merged here: the
// base a three-way merge compares both sides against. One file per phrase file and
// installation below a root folder, readable by the user alone.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tovalune {

class SyncBaseStore {
public:
    explicit SyncBaseStore(QString rootFolder);

    // The copy of `installationId`'s file as merged into the phrase file at `phraseFile`
    // last; nothing before the first merge. Throws Failure when it cannot be read.
    std::optional<QByteArray> base(const QString& phraseFile, const QString& installationId) const;
    // Keeps `bytes` as that base, atomically and private. Throws Failure.
    void remember(const QString& phraseFile, const QString& installationId,
                  const QByteArray& bytes) const;
    QString pathFor(const QString& phraseFile, const QString& installationId) const;

private:
    QString m_rootFolder;
};

} // namespace tovalune
