#include "base/app_logging.h"
#include "base/atomic_file.h"
#include "base/settings_file.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <span>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using tovalune::isInterruptedWriteLeftover;
using tovalune::NewFileAccess;
using tovalune::writeFileAtomically;
using tovalune::testing::TempDir;
namespace logging = tovalune::logging;
using namespace Qt::StringLiterals;

namespace {

// The name Qt itself gives the temporary copy of `target`: QTemporaryFile and QSaveFile
// share the template rule, and asking for the name links the copy under it.
QString qtTemporaryNameFor(const QString& target)
{
    QTemporaryFile probe(target);
    probe.setAutoRemove(false);
    EXPECT_TRUE(probe.open()) << target.toStdString();
    const QString name = QFileInfo(probe.fileName()).fileName();
    probe.close();
    return name;
}

} // namespace

TEST(InterruptedWriteLeftovers, NamesFollowQtsTemplateExactly)
{
    const struct {
        const char* file;
        const char* candidate;
        bool leftover;
    } cases[] = {
        {"custom_phrase.txt", "custom_phrase.txt.AbCdEf", true},
        {"custom_phrase.txt", "custom_phrase.txt.zzzzzz", true},
        {"custom_phrase.txt", "custom_phrase.txt", false},
        {"custom_phrase.txt", "custom_phrase.txt.AbCdE", false},   // five letters
        {"custom_phrase.txt", "custom_phrase.txt.AbCdEfG", false}, // seven
        {"custom_phrase.txt", "custom_phrase.txt.AbC1Ef", false},  // Qt draws letters only
        {"custom_phrase.txt", "custom_phrase.txt.Ab-dEf", false},
        {"custom_phrase.txt", "custom_phrase.txt.AbCdé", false},
        {"custom_phrase.txt", "custom_phrase.txtXAbCdEf", false},
        {"custom_phrase.txt", "xcustom_phrase.txt.AbCdEf", false},
        {"custom_phrase.txt", "other.txt.AbCdEf", false},
        {"config.json", "config.json.QwErTy", true},
        {"config.json", "custom_phrase.txt.QwErTy", false},
        // Six or more 'X' in the name are the placeholder themselves; the last run counts.
        {"tableXXXXXX.txt", "tableAbCdEf.txt", true},
        {"tableXXXXXX.txt", "tableXXXXXX.txt.AbCdEf", false},
        {"tableXXXXXXX", "tableAbCdEfG", true},
        {"tableXXXXXXX", "tableAbCdEf", false},
        {"XXXXXXaXXXXXX", "XXXXXXaQwErTy", true},
        {"XXXXXXaXXXXXX", "QwErTyaXXXXXX", false},
        {"tableXXXXX", "tableXXXXX.AbCdEf", true}, // five are not enough
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.candidate);
        EXPECT_EQ(
            isInterruptedWriteLeftover(QString::fromUtf8(c.file), QString::fromUtf8(c.candidate)),
            c.leftover);
    }
}

// The rule above is checked against the names Qt really gives, so a Qt that changes its
// template fails here rather than leaving copies behind.
TEST(InterruptedWriteLeftovers, QtsOwnTemporaryNamesAreRecognised)
{
    TempDir dir;
    for (const char* name : {"custom_phrase.txt", "config.json", "tableXXXXXX.txt", "XXXXX",
                             "a b [c].txt", "短语.txt"}) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const QString fileName = QString::fromUtf8(name);
            const QString temporary = qtTemporaryNameFor(dir.path(fileName));
            EXPECT_TRUE(isInterruptedWriteLeftover(fileName, temporary))
                << name << " -> " << temporary.toStdString();
            QFile::remove(dir.path(temporary));
        }
    }
}

#ifdef Q_OS_UNIX

namespace {

class AtomicWriteTest : public ::testing::Test {
protected:
    ~AtomicWriteTest() override
    {
        logging::shutdown();
        ::umask(m_umask);
    }

    static int modeOf(const QString& path)
    {
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
        return static_cast<int>(status.st_mode & 07777);
    }

    static void setMode(const QString& path, int mode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
    }

    QString logText() const
    {
        const QDir logs(m_dir.path(QStringLiteral("logs")));
        const QStringList files = logs.entryList({QStringLiteral("tovalune_*.log")});
        return files.isEmpty() ? QString()
                               : QString::fromUtf8(TempDir::read(logs.filePath(files.first())));
    }

    TempDir m_dir;
    // Tests run under a umask that would let others read what is created.
    mode_t m_umask = ::umask(022);
};

} // namespace

// Pieces are written one after the other as one file, whatever their number and sizes.
TEST_F(AtomicWriteTest, PiecesAreWrittenAsOneFile)
{
    const QString path = m_dir.path(QStringLiteral("custom_phrase.txt"));
    const QByteArray large(3 << 20, 'w');
    struct Case {
        std::vector<QByteArrayView> pieces;
        QByteArray expected;
    };
    const std::vector<Case> cases{
        {{"# header\r\n", "", "词\tci\r\n", large}, "# header\r\n词\tci\r\n" + large},
        {{large, "tail"}, large + "tail"},
        {{}, {}},
        {{"", ""}, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.expected.size());
        writeFileAtomically(path, std::span<const QByteArrayView>(each.pieces));
        EXPECT_EQ(TempDir::read(path), each.expected);
    }
    EXPECT_EQ(QDir(m_dir.path(QStringLiteral("."))).entryList(QDir::Files),
              QStringList{QStringLiteral("custom_phrase.txt")})
        << "no copy is left beside the file";
}

// Copies a person keeps beside the file have the shape of Qt's temporary names (six
// letters after the name) and must all survive a save: only copies the program marked
// as its own unfinished saves are ever removed (the reliability tests kill a save to
// leave one).
TEST_F(AtomicWriteTest, ASaveLeavesEveryFileAPersonMadeBesideIt)
{
    logging::setup(m_dir.path(QStringLiteral("logs")), QDate(2026, 12, 17));
    const QString target = m_dir.write(QStringLiteral("custom_phrase.txt"), "old\r\n");
    QStringList kept;
    for (const char* suffix : {"myCopy", "OldOne", "backup", "OLDbak", "iPhone", "MacBak", "BACKUP",
                               "AbCdEf", "bak", "Ab1dEf"})
        kept << QStringLiteral("custom_phrase.txt.") + QString::fromLatin1(suffix);
    // Even a name Qt itself drew, for a file that no save of this program marked.
    kept << qtTemporaryNameFor(target);
    for (const QString& name : kept)
        m_dir.write(name, "mine\r\n");
    const QString outside = m_dir.write(QStringLiteral("outside.txt"), "outside\r\n");
    ASSERT_TRUE(QDir(m_dir.path(QString())).mkdir(QStringLiteral("custom_phrase.txt.FoLdEr")));
    ASSERT_TRUE(QFile::link(outside, m_dir.path(QStringLiteral("custom_phrase.txt.LiNkEd"))));

    const tovalune::AtomicWriteReport report = writeFileAtomically(target, "new\r\n");

    EXPECT_EQ(TempDir::read(target), "new\r\n");
    EXPECT_TRUE(report.removedLeftovers.isEmpty())
        << report.removedLeftovers.join(u' ').toStdString();
    for (const QString& name : kept)
        EXPECT_EQ(TempDir::read(m_dir.path(name)), "mine\r\n") << name.toStdString();
    EXPECT_TRUE(QFileInfo(m_dir.path(QStringLiteral("custom_phrase.txt.FoLdEr"))).isDir());
    EXPECT_TRUE(QFileInfo(m_dir.path(QStringLiteral("custom_phrase.txt.LiNkEd"))).isSymLink());
    EXPECT_EQ(TempDir::read(outside), "outside\r\n");
    EXPECT_FALSE(logText().contains(QStringLiteral("custom_phrase.txt.")));
}

// Where the file's own name holds six 'X', any name of the same shape fits Qt's template:
// nothing beside it is taken for a leftover.
TEST_F(AtomicWriteTest, NothingIsRemovedBesideAFileWhoseNameHoldsTheTemplate)
{
    const QString target = m_dir.write(QStringLiteral("tableXXXXXX.txt"), "old\r\n");
    const QString other = m_dir.write(QStringLiteral("tableQwErTy.txt"), "mine\r\n");
    ASSERT_TRUE(isInterruptedWriteLeftover(QStringLiteral("tableXXXXXX.txt"),
                                           QStringLiteral("tableQwErTy.txt")));

    writeFileAtomically(target, "new\r\n");

    EXPECT_EQ(TempDir::read(target), "new\r\n");
    EXPECT_EQ(TempDir::read(other), "mine\r\n");
}

TEST_F(AtomicWriteTest, ANewPrivateFileIsForItsOwnerAloneAndAnExistingFileKeepsItsMode)
{
    const struct {
        const char* name;
        NewFileAccess access;
        int existingMode; // -1: the file does not exist yet
        int expectedMode;
    } cases[] = {
        {"new_private", NewFileAccess::OwnerOnly, -1, 0600},
        {"new_default", NewFileAccess::Default, -1, 0644},
        {"existing_shared", NewFileAccess::OwnerOnly, 0644, 0644},
        {"existing_group", NewFileAccess::OwnerOnly, 0640, 0640},
        {"existing_private", NewFileAccess::Default, 0600, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_dir.path(QString::fromLatin1(c.name));
        if (c.existingMode >= 0) {
            m_dir.write(QString::fromLatin1(c.name), "old");
            setMode(path, c.existingMode);
        }
        writeFileAtomically(path, "new", c.access);
        EXPECT_EQ(TempDir::read(path), "new");
        EXPECT_EQ(modeOf(path), c.expectedMode);
    }
}

TEST_F(AtomicWriteTest, TheSettingsFileIsCreatedForItsOwnerAlone)
{
    const QString created = m_dir.path(QStringLiteral("config.json"));
    tovalune::settings::storeFormatMode(created, 2);
    EXPECT_EQ(modeOf(created), 0600);

    const QString existing = m_dir.write(QStringLiteral("shared.json"), "{}");
    setMode(existing, 0664);
    tovalune::settings::storeLastFile(existing, QStringLiteral("/x/custom_phrase.txt"));
    EXPECT_EQ(modeOf(existing), 0664);
    EXPECT_EQ(tovalune::settings::readLastFile(existing), QStringLiteral("/x/custom_phrase.txt"));
}

TEST_F(AtomicWriteTest, TheLogIsCreatedForItsOwnerAloneAndAnExistingLogKeepsItsMode)
{
    const QString working = m_dir.path(QStringLiteral("logs"));
    const QString created = logging::setup(working, QDate(2026, 12, 17));
    ASSERT_FALSE(created.isEmpty());
    EXPECT_EQ(modeOf(created), 0600);
    EXPECT_EQ(modeOf(m_dir.path(QStringLiteral("logs"))), 0700);
    logging::shutdown();

    const QString existing = m_dir.write(QStringLiteral("logs/tovalune_20261218.log"), "old\r\n");
    setMode(existing, 0640);
    ASSERT_EQ(logging::setup(working, QDate(2026, 12, 18)), existing);
    logging::info(QStringLiteral("appended"));
    logging::shutdown();
    EXPECT_EQ(modeOf(existing), 0640);
    EXPECT_TRUE(TempDir::read(existing).startsWith("old\r\n"));
}

#endif
