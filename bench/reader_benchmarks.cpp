// tovalune_reader_bench: 合并导入 on the large and hostile sources users have met, each
// generated in a temporary folder and read by the real review dialog (offscreen) in a
// child process of its own, so that its peak memory is its own. For each: the time until
// the review is complete (or refused), the peak resident memory, and the longest time the
// window's thread did not answer (the largest gap between ticks of a 10 ms timer while
// the dialog read the source and drew its rows), and the time the dialog took to close.
//
//   tovalune_reader_bench              every case, a table of the results
//   tovalune_reader_bench --case NAME  one case, one line of results

#include "app/merge/merge_dialog.h"
#include "app/merge/merge_session.h"
#include "base/source_file.h"
#include "phrases/microsoft_phrases.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tovalune::bench {
namespace {

void put32(QByteArray& bytes, qsizetype at, quint32 value)
{
    bytes.replace(at, 4, QByteArray(reinterpret_cast<const char*>(&value), 4));
}

// A .dat whose offset table points `offsets` times at one entry of `phraseChars` characters.
QByteArray repeatedOffsets(qsizetype phraseChars, qsizetype offsets)
{
    const std::string line = std::string("长") +
                             std::string(static_cast<std::size_t>(phraseChars - 1), 'x') +
                             "\tab\t3\n";
    const QByteArray one = renderMicrosoftPhrases({line}, 0).bytes;
    const QByteArray area = one.sliced(0x44);
    QByteArray file = one.first(0x40) + QByteArray(4 * offsets, '\0') + area;
    const auto start = static_cast<quint32>(0x40 + 4 * offsets);
    put32(file, 0x14, start);
    put32(file, 0x18, start + static_cast<quint32>(area.size()));
    put32(file, 0x1C, static_cast<quint32>(offsets));
    return file;
}

QByteArray dictionaryWithOneLongLine(qsizetype bytes)
{
    QByteArray line;
    line.reserve(bytes);
    while (line.size() < bytes)
        line += "长";
    return "---\nname: long\ncolumns:\n  - text\n  - code\n...\n" + line + "\n";
}

QByteArray longMultiLinePhrase(qsizetype lines)
{
    QByteArray text = "cx,1=\n";
    for (qsizetype i = 0; i < lines; ++i)
        text += "第" + QByteArray::number(i) + "行的内容\n";
    return text + "zz,1=末尾\n";
}

QByteArray textReplacements(qsizetype bytes)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                      "<array>\n";
    text.reserve(bytes + 100);
    for (qsizetype i = 0; text.size() < bytes; ++i)
        text += "\t<dict>\n\t\t<key>phrase</key>\n\t\t<string>一个相当长的替换短语" +
                QByteArray::number(i) +
                "</string>\n\t\t<key>shortcut</key>\n\t\t<string>abcd</string>\n\t</dict>\n";
    return text + "</array>\n</plist>\n";
}

struct Case {
    const char* name;
    const char* file;
    std::function<QByteArray()> bytes;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"dat_one_200kb_phrase_x20000", "a.dat", [] { return repeatedOffsets(100'000, 20'000); }},
        {"dat_5m_offsets_20mb", "b.dat", [] { return repeatedOffsets(2, 5'000'000); }},
        {"dict_yaml_one_50mb_line", "c.dict.yaml",
         [] { return dictionaryWithOneLongLine(50 << 20); }},
        {"custom_phrase_1m_line_phrase", "d.txt", [] { return longMultiLinePhrase(1'000'000); }},
        {"plist_60mb", "e.plist", [] { return textReplacements(60 << 20); }},
        {"plist_200mb", "f.plist", [] { return textReplacements(200 << 20); }},
    };
    return all;
}

// The process's own peak (VmHWM): getrusage's maximum would carry over the parent's
// from before the child was started.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

int runCase(const Case& c, const QString& path)
{
    const qint64 fileSize = QFileInfo(path).size();

    ReviewRules rules;
    rules.codeFor = [](QStringView, QString& why) -> std::optional<QString> {
        why = QStringLiteral("无");
        return std::nullopt;
    };
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    ticks.start();
    QString outcome;
    qsizetype rows = 0;
    qint64 doneAt = 0;
    qint64 closing = 0;
    try {
        // As the window does: a file that is no phrase source is refused before the review.
        checkSourceFile(path);
        MergeSession session(path, PhraseLines{"甲\tab\t3\n"}, rules);
        MergeDialog dialog(session);
        dialog.show();
        while (session.isRunning() || !doneAt) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (!session.isRunning() && !doneAt)
                doneAt = clock.elapsed();
        }
        rows = static_cast<qsizetype>(session.review().rows().size());
        outcome =
            session.problem().isEmpty() ? session.review().sourceProblem() : session.problem();
        // The rows drawn, the first one's cell included.
        const qint64 drawUntil = clock.elapsed() + 500;
        while (clock.elapsed() < drawUntil)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ticks.stop();
        longestStall = std::max(longestStall, clock.elapsed() - lastTick);
        closing = clock.elapsed();
    } catch (const std::exception& failure) {
        doneAt = clock.elapsed();
        outcome = QString::fromUtf8(failure.what());
    }
    closing = closing > 0 ? clock.elapsed() - closing : 0;
    std::printf("%-30s %8.1f %10lld %9lld %9.0f %9lld %9lld  %s\n", c.name,
                double(fileSize) / (1 << 20), static_cast<long long>(rows),
                static_cast<long long>(doneAt), peakMegabytes(),
                static_cast<long long>(longestStall), static_cast<long long>(closing),
                outcome.left(60).toUtf8().constData());
    return 0;
}

} // namespace
} // namespace tovalune::bench

int main(int argc, char** argv)
{
    using namespace tovalune::bench;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--case"));
    if (at >= 0 && at + 2 < args.size()) {
        for (const Case& c : cases()) {
            if (args[at + 1] == QLatin1StringView(c.name))
                return runCase(c, args[at + 2]);
        }
        return 2;
    }
    std::printf("%-30s %8s %10s %9s %9s %9s %9s  %s\n", "case", "file MB", "rows", "ms", "peak MB",
                "stall ms", "close ms", "problem");
    std::fflush(stdout);
    // The sources are made here, so that a child's memory is the reading's alone.
    QTemporaryDir dir;
    for (const Case& c : cases()) {
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        {
            const QByteArray bytes = c.bytes();
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return 1;
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(app.applicationFilePath(),
                    {QStringLiteral("--case"), QString::fromLatin1(c.name), path});
        child.waitForFinished(-1);
        std::fputs(child.readAllStandardOutput().constData(), stdout);
        std::fflush(stdout);
        QFile::remove(path);
    }
    return 0;
}
