/*
 * Checks the text of a log record, the daily file, and the fallback to the console when that file
 * cannot be used. A typical test calls setup with a fixed date, writes records, and calls shutdown
 * before it looks at the file or the captured standard error. Setup writes a start record of its
 * own, which the expected counts include. The log belongs to the process and not to a test, so the
 * fixture closes it after each one.
 */
#include "base/app_logging.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using tovalune::testing::TempDir;
namespace logging = tovalune::logging;

namespace {

// A category that is not the program's own, used to show that its messages stay out of the file.
Q_LOGGING_CATEGORY(lcForeign, "tovalune.test.foreign")

// Shuts the log down even when an assertion leaves the test early.
class LoggingTest : public ::testing::Test {
protected:
    // The body runs before m_dir is destroyed, so the log is closed while its folder still exists.
    // Tests that call shutdown themselves get here a second time, which it has to tolerate.
    ~LoggingTest() override { logging::shutdown(); }

    QDir workingDirectory() const { return QDir(m_dir.path(QString())); }
    QString logFolder() const { return m_dir.path(QStringLiteral("logs")); }

    TempDir m_dir;
};

QStringList recordsOf(const QByteArray& bytes)
{
    // Splitting "a\r\nb\r\n" gives "a", "b" and an empty piece. The last piece is taken off and
    // must be empty; a record without its line end would show up there.
    QStringList records = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    EXPECT_EQ(records.takeLast(), QString()) << "the last record must end with CR LF";
    return records;
}

} // namespace

TEST(LoggingFormat, RecordText)
{
    struct Case {
        QDateTime time;
        logging::Level level;
        QString message;
        QString expected;
    };
    // The values exercise the padding: 42 milliseconds become 042, hour 9 becomes 09 and year 999
    // becomes 0999. An empty message still leaves the separator with its trailing space.
    const Case cases[] = {
        {QDateTime(QDate(2026, 12, 17), QTime(9, 5, 3, 42)), logging::Level::Info,
         QStringLiteral("程序启动"), QStringLiteral("2026-12-17 09:05:03,042 - INFO - 程序启动")},
        {QDateTime(QDate(2026, 1, 2), QTime(23, 59, 59, 999)), logging::Level::Error,
         QStringLiteral("保存失败: D:\\x.txt"),
         QStringLiteral("2026-01-02 23:59:59,999 - ERROR - 保存失败: D:\\x.txt")},
        {QDateTime(QDate(999, 3, 4), QTime(0, 0, 0, 0)), logging::Level::Info, QString(),
         QStringLiteral("0999-03-04 00:00:00,000 - INFO - ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(logging::formatRecord(c.time, c.level, c.message), c.expected);
    }
}

// An installed program logs into the user's data folder, which does not exist before its
// first run.
TEST_F(LoggingTest, CreatesTheFoldersMissingAboveTheLogFolder)
{
    // The test creates none of these three levels itself, so setup has to.
    const QString folder = m_dir.path(QStringLiteral("share/Tovalune/logs"));
    const QString path = logging::setup(folder, QDate(2026, 1, 2));
    logging::shutdown();
    // Month and day are padded to two digits: 2 January 2026 gives 20260102.
    EXPECT_EQ(path, QDir(folder).filePath(QStringLiteral("tovalune_20260102.log")));
    EXPECT_TRUE(TempDir::read(path).contains("程序启动"));
}

TEST_F(LoggingTest, CreatesTheDailyFileAndAppendsAcrossRuns)
{
    const QString path = logging::setup(logFolder(), QDate(2026, 1, 2));
    EXPECT_EQ(QFileInfo(path).absoluteFilePath(),
              workingDirectory().absoluteFilePath(QStringLiteral("logs/tovalune_20260102.log")));
    EXPECT_TRUE(QFileInfo(m_dir.path(QStringLiteral("logs"))).isDir());
    logging::info(QStringLiteral("导入文件: C:\\用户\\短语.txt"));
    logging::error(QStringLiteral("保存文件时出错"));
    // Messages of other categories and lower levels stay out of the file.
    qCWarning(lcForeign) << "foreign warning";
    qCDebug(logging::lcTovalune) << "debug detail";
    logging::shutdown();
    // Sent while no log is open; the expected records below have no place for it.
    logging::info(QStringLiteral("after shutdown"));

    // The same date names the same file, so this second run has to keep the records of the first.
    ASSERT_EQ(logging::setup(logFolder(), QDate(2026, 1, 2)), path);
    logging::shutdown();

    const QByteArray bytes = TempDir::read(path);
    // Equal counts mean that no LF stands without a CR before it.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    const QStringList records = recordsOf(bytes);
    // The first run's start record, its two messages, then the second run's start record. A
    // message that slipped through the filter would change the count.
    const QStringList expectedTails = {
        QStringLiteral(" - INFO - 程序启动"),
        QStringLiteral(" - INFO - 导入文件: C:\\用户\\短语.txt"),
        QStringLiteral(" - ERROR - 保存文件时出错"),
        QStringLiteral(" - INFO - 程序启动"),
    };
    // Has to stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(records.size(), expectedTails.size()) << bytes.toStdString();
    const QRegularExpression timestamp(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2},\\d{3}$"));
    for (qsizetype i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(records[i].toStdString());
        EXPECT_TRUE(records[i].endsWith(expectedTails[i]));
        // The timestamp takes 23 characters: 10 for the date, a space, 8 for the time, a comma and
        // 3 for the milliseconds.
        EXPECT_TRUE(timestamp.match(records[i].left(23)).hasMatch());
    }
}

TEST_F(LoggingTest, RecordsAlsoGoToStandardError)
{
    ::testing::internal::CaptureStderr();
    // The capture is already running at this point because setup writes the start record itself.
    logging::setup(logFolder(), QDate(2026, 1, 2));
    logging::error(QStringLiteral("出错了"));
    logging::shutdown();
    const QString output = QString::fromStdString(::testing::internal::GetCapturedStderr());

    // Anchored at both ends, so a further record before, between or after these two fails the
    // match. Lines end in a plain LF here, unlike the CR LF in the file.
    const QRegularExpression records(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2},\\d{3} - INFO - 程序启动\n"
                       "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2},\\d{3} - ERROR - 出错了\n$"));
    EXPECT_TRUE(records.match(output).hasMatch()) << output.toStdString();
}

TEST_F(LoggingTest, AFileNamedLogsLeavesTheConsoleAlone)
{
    // A plain file where the folder should be keeps setup from creating the folder or a log inside
    // it.
    const QByteArray blocker = "not a folder";
    m_dir.write(QStringLiteral("logs"), blocker);

    ::testing::internal::CaptureStderr();
    const QString path = logging::setup(logFolder(), QDate(2026, 1, 2));
    logging::info(QStringLiteral("继续运行"));
    logging::shutdown();
    const QString output = QString::fromStdString(::testing::internal::GetCapturedStderr());

    // An empty path is how setup reports that no file is being written.
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(TempDir::read(m_dir.path(QStringLiteral("logs"))), blocker);
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    // The notice about the console, the start record and the test's own message.
    ASSERT_EQ(lines.size(), 3) << output.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("日志只写到控制台")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" - INFO - 程序启动")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" - INFO - 继续运行")));
}

#ifdef Q_OS_UNIX
// A link or a FIFO planted at the day's log name in a shared working folder: the log
// never writes through it, says so once on the console and goes on there alone.
TEST_F(LoggingTest, APlantedLinkOrFifoIsNeverWrittenThrough)
{
    // Must agree with the date given to setup below, or the planted entry would not be in the
    // log's way.
    const QString logName = QStringLiteral("logs/tovalune_20261217.log");
    const struct {
        const char* name;
        // Puts the obstacle at `log`; `target` is where a link leads, and the FIFO has no use for
        // it.
        std::function<void(const QString& log, const QString& target)> plant;
        // Decides whether the target is written beforehand and whether it must exist afterwards.
        bool targetExists;
        const char* reason;
    } cases[] = {
        {"link to a file",
         [](const QString& log, const QString& target) { ASSERT_TRUE(QFile::link(target, log)); },
         true, "是符号链接"},
        {"link to nothing yet",
         [](const QString& log, const QString& target) { ASSERT_TRUE(QFile::link(target, log)); },
         false, "是符号链接"},
        {"FIFO",
         [](const QString& log, const QString&) {
             // Nobody reads this FIFO. A blocking open for writing would wait for a reader, so a
             // setup that opened it that way would hang the test.
             ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
         },
         false, "无法打开日志文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so that one obstacle does not stay in the way of the next.
        TempDir dir;
        const QDir working(dir.path(QString()));
        // Made here and not left to setup, since the obstacle must be in place before the log
        // opens.
        ASSERT_TRUE(working.mkdir(QStringLiteral("logs")));
        const QString target = dir.path(QStringLiteral("victim.txt"));
        if (c.targetExists)
            dir.write(QStringLiteral("victim.txt"), "theirs\n");
        c.plant(dir.path(logName), target);

        ::testing::internal::CaptureStderr();
        const QString path =
            logging::setup(working.filePath(QStringLiteral("logs")), QDate(2026, 12, 17));
        logging::info(QStringLiteral("词\tci\t3"));
        logging::shutdown();
        const QString output = QString::fromStdString(::testing::internal::GetCapturedStderr());

        EXPECT_TRUE(path.isEmpty());
        EXPECT_EQ(TempDir::read(target), c.targetExists ? QByteArray("theirs\n") : QByteArray());
        // An ordinary open for writing would create the file behind a dangling link, so a target
        // that was missing must still be missing.
        EXPECT_EQ(QFileInfo::exists(target), c.targetExists);
        const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 3) << output.toStdString();
        // The notice comes before the start record and has to name the path in the system's own
        // separators, together with the reason.
        EXPECT_TRUE(lines[0].contains(QDir::toNativeSeparators(dir.path(logName))))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.reason))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("日志只写到控制台")));
        EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" - INFO - 词\tci\t3")));
    }
}
#endif
