#include "phrases/conflict_copies.h"

#include "base/atomic_file.h"
#include "base/source_file.h"
#include "base/text_decoding.h"
#include "phrases/phrase_line.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tovalune {

namespace {

// Enough of a file to find a phrase line after a header and some comments.
constexpr qint64 kLookedAtBytes = 64 * 1024;

} // namespace

bool isConflictCopyName(const QString& tableName, const QString& candidate)
{
    const QFileInfo table(tableName);
    const QString base = table.completeBaseName();
    const QString suffix = table.suffix();
    if (candidate.compare(tableName, Qt::CaseInsensitive) == 0 || base.isEmpty())
        return false;
    if (isInterruptedWriteLeftover(tableName, candidate))
        return false;
    const QString ending = suffix.isEmpty() ? QString() : u'.' + suffix;
    if (!candidate.startsWith(base, Qt::CaseInsensitive) ||
        !candidate.endsWith(ending, Qt::CaseInsensitive))
        return false;
    const qsizetype middleSize = candidate.size() - base.size() - ending.size();
    if (middleSize <= 0)
        return false;
    const QStringView middle = QStringView(candidate).mid(base.size(), middleSize);
    const QChar first = middle.front();
    if (first == u' ' || first == u'-' || first == u'(' || first == u'（' || first == u'.')
        return true;
    // Chinese drives name their copies "custom_phrase_冲突副本…", "custom_phrase_副本…".
    return middle.contains(QStringLiteral("冲突")) || middle.contains(QStringLiteral("副本"));
}

bool holdsPhraseLines(const QByteArray& head)
{
    // A copy saved by another editor may be UTF-16; its start is read as text first. A
    // start cut inside a character does not decode: the bytes are looked at as they are.
    QByteArray bytes = head;
    const text::TextEncoding encoding = text::detectEncoding(head);
    if (encoding == text::TextEncoding::Utf16LE || encoding == text::TextEncoding::Utf16BE) {
        try {
            bytes = text::decodeText(head.left(head.size() & ~qsizetype(1)), encoding).toUtf8();
        } catch (const std::exception&) {
        }
    }
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const std::string_view line(bytes.constData() + start,
                                    static_cast<std::size_t>(end - start));
        if (keptFields(line, CleanupMode::OnePerCode))
            return true;
        start = end + 1;
    }
    return false;
}

QStringList conflictCopiesBeside(const QString& tablePath)
{
    const QFileInfo table(tablePath);
    const QDir folder = table.absoluteDir();
    QStringList copies;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (!isConflictCopyName(table.fileName(), name))
            continue;
        const QString path = folder.filePath(name);
        try {
            // A pipe or a device with a copy's name is never opened.
            checkSourceFile(path);
        } catch (const std::exception&) {
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (holdsPhraseLines(file.read(kLookedAtBytes)))
            copies.append(path);
    }
    return copies;
}

} // namespace tovalune
