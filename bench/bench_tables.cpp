/*
 * Makes the tables the benchmarks run on and opens windows on copies of them. Each stage builds on
 * the one before: a generated file, the list parsed from it, and the cleaned copy of that list.
 * These are kept in function-local maps by line count, so asking again for a size costs a look-up.
 * The remaining functions report time per entry and the memory of the process.
 */
#include "bench_tables.h"

#include "app/document/phrase_document.h"
#include "phrases/custom_phrase_export.h"
#include "phrases/phrase_file.h"
#include "phrases/table_cleanup.h"
#include "table_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace tovalune::bench {

namespace {

QTemporaryDir& workDir()
{
    // Created on first use; QTemporaryDir replaces the X's with random characters, so runs at the
    // same time do not share a folder.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tovalune-bench-XXXXXX"));
    return dir;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure too, and qFatal ends the process rather than let a partial
    // table be measured.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

QString workPath(const QString& name)
{
    return workDir().filePath(name);
}

QString phraseFilePath(qsizetype lines)
{
    static std::map<qsizetype, QString> paths;
    auto found = paths.find(lines);
    if (found != paths.end())
        return found->second;
    const QString path = workPath(QStringLiteral("phrases_%1.txt").arg(lines));
    writeFile(path, generatePhraseTable(lines, kSeed).bytes);
    return paths.emplace(lines, path).first->second;
}

QByteArray phraseFileBytes(qsizetype lines)
{
    QFile file(phraseFilePath(lines));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the generated table");
    return file.readAll();
}

QString emptyPhraseFilePath()
{
    return phraseFilePath(0);
}

const PhraseLines& parsedLines(qsizetype lines)
{
    // Adding to a std::map does not move its other elements, so references handed out earlier stay
    // valid when another size is parsed.
    static std::map<qsizetype, PhraseLines> parsed;
    auto found = parsed.find(lines);
    if (found == parsed.end())
        found = parsed.emplace(lines, readPhraseFile(phraseFilePath(lines))).first;
    return found->second;
}

const PhraseLines& cleanedLines(qsizetype lines)
{
    static std::map<qsizetype, PhraseLines> cleaned;
    auto found = cleaned.find(lines);
    if (found == cleaned.end()) {
        // Cleaned on a copy, because parsedLines hands the same list to every caller.
        PhraseLines copy = parsedLines(lines);
        removeEmptyLines(copy);
        removeDuplicates(copy);
        found = cleaned.emplace(lines, std::move(copy)).first;
    }
    return found->second;
}

PhraseLines readSourceTable(qsizetype lines)
{
    // The other seed keeps this table apart from the one phraseFilePath makes for the same size.
    // Nothing is kept: each call generates and parses again.
    return parsePhraseFile(generatePhraseTable(lines, kSeed + 1).bytes);
}

QString customPhraseSourcePath(qsizetype lines)
{
    const QString path = workPath(QStringLiteral("custom_phrases_%1.txt").arg(lines));
    // The file itself marks the work as done; the folder is new in each run, so nothing from an
    // earlier run is found.
    if (!QFile::exists(path))
        writeFile(path, renderCustomPhrases(readSourceTable(lines)));
    return path;
}

QString wubiTablePath()
{
    return QStringLiteral(TOVALUNE_SOURCE_DIR "/resources/wubi86.txt");
}

WinGUIEnvironment windowEnvironment(const QString& folder, const QString& startupFile)
{
    QDir().mkpath(folder);
    const QDir dir(folder);
    // The values are given by position, so they must follow the order of the fields in
    // WinGUIEnvironment.
    return {dir.filePath(QStringLiteral("config.json")), wubiTablePath(),
            QStringLiteral(TOVALUNE_SOURCE_DIR "/resources/3232.ico"), startupFile,
            dir.filePath(QStringLiteral("logs"))};
}

std::unique_ptr<UserDialogs> silentDialogs()
{
    return std::make_unique<SilentDialogs>();
}

void countEntries(benchmark::State& state, qsizetype entries)
{
    // Call this after the timing loop, when iterations() has the final count.
    state.SetItemsProcessed(state.iterations() * entries);
    // The rate flag multiplies by the iterations and divides by the time, and kInvert turns that
    // over: 10 iterations of 1,000 entries in 0.02 s give 2 µs per entry.
    state.counters["per_entry"] =
        benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
}

ResidentSet residentSet()
{
    ResidentSet result;
    QFile status(QStringLiteral("/proc/self/status"));
    // Where /proc does not exist, both figures stay at -1.
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const auto value = [&line] {
            // "VmRSS:   5120 kB" becomes "5120 kB" after the colon and the trim, and its first
            // word gives 5120.
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
        };
        if (line.startsWith("VmHWM:"))
            result.peakKb = value();
        else if (line.startsWith("VmRSS:"))
            result.currentKb = value();
    }
    return result;
}

std::unique_ptr<WinGUI> windowOnSavedCopy(const QString& folderName, const QString& file)
{
    const QString folder = workPath(folderName);
    QDir().mkpath(folder);
    const QString copy = QDir(folder).filePath(QStringLiteral("custom_phrase.txt"));
    // QFile::copy does not overwrite, so a copy left by an earlier call with the same folder name
    // has to go first.
    QFile::remove(copy);
    QFile::copy(file, copy);
    WinGUIEnvironment environment = windowEnvironment(folder, copy);
    environment.writeInBackground = true;
    auto window = std::make_unique<WinGUI>(silentDialogs(), environment);
    QCoreApplication::processEvents();
    window->save_phrases();
    // Work left by the first save is dealt with here, so that it does not fall into the caller's
    // first measurement.
    window->document()->finishWrites();
    QCoreApplication::processEvents();
    return window;
}

} // namespace tovalune::bench
