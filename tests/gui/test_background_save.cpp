// Saves that write the file on a thread of their own: the window goes on while the disk
// works, the newest table is what ends on disk, closing waits for the write, and a write
// that fails is said as it always was, with nothing lost.

#include "gui/window_fixture.h"
#include "support/scratch_mount.h"

#include "app/document/phrase_document.h"
#include "phrases/phrase_file.h"

#include <QFile>
#include <QSignalSpy>
#include <QUndoStack>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tovalune;
using namespace tovalune::testing;
using namespace Qt::StringLiterals;

namespace {

// Holds every write on the writing thread until opened.
class Gate {
public:
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    int arrived()
    {
        const std::lock_guard lock(m_mutex);
        return m_arrived;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_arrived = 0;
};

class BackgroundSaveTest : public WindowTest {
protected:
    void startInBackground(const QByteArray& entries)
    {
        writeInBackground = true;
        startWith(entries);
    }

    void TearDown() override
    {
        // A test that failed while holding a write lets it go before the window ends.
        m_gate.open();
        WindowTest::TearDown();
    }

    void holdWrites()
    {
        document()->setBeforeBackgroundWrite([this] { m_gate.pass(); });
    }

    void confirm(const QString& text, const QString& code)
    {
        fillEditor(text, code, QString());
        click("confirm_button");
    }

    PhraseDocument* document() const { return window->document(); }
    QLabel* savingLabel() const { return widget<QLabel>("saving_label"); }
    // What a save of the table shown writes.
    QByteArray renderingOfTable() const
    {
        return renderPhraseFile(document()->header(), window->phrase_lines());
    }

    Gate m_gate;
};

} // namespace

// While the first write is held, the window takes three more confirms and says it is
// saving; the file then holds the last table, each confirm's save is announced, and the
// two saves that waited behind the held one were written once, as the newest.
TEST_F(BackgroundSaveTest, ConfirmsDuringAHeldWriteEndWithTheNewestTableOnDisk)
{
    const QByteArray before = kHeader + "甲\tjia\t1\r\n乙\tyi\t2\r\n";
    startInBackground("甲\tjia\t1\r\n乙\tyi\t2\r\n");
    holdWrites();
    QSignalSpy saved(document(), &PhraseDocument::saved);

    confirm(u"新词"_s, u"xc"_s);
    QTRY_COMPARE(m_gate.arrived(), 1);
    // The window's event loop runs: the label below is shown through it.
    QTRY_VERIFY(savingLabel()->isVisible());
    EXPECT_EQ(savingLabel()->text(), u"正在保存…"_s);
    EXPECT_FALSE(document()->isSaved());
    EXPECT_TRUE(document()->isSavedOrSaving());
    EXPECT_EQ(savedBytes(), before) << "the held write has not touched the file";
    EXPECT_FALSE(notice().contains(u"尚未保存"_s)) << notice().toStdString();

    confirm(u"又一个"_s, u"yy"_s);
    confirm(u"第三"_s, u"ds"_s);
    // The code of an entry already there: the clean-up keeps the newer one in its place.
    confirm(u"甲乙"_s, u"jia"_s);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(phrases().size(), 5u);

    m_gate.open();
    QTRY_VERIFY(!document()->isWriting());

    EXPECT_EQ(savedBytes(), renderingOfTable());
    EXPECT_TRUE(savedBytes().contains("甲乙\tjia"));
    EXPECT_FALSE(savedBytes().contains("甲\tjia"));
    EXPECT_EQ(m_gate.arrived(), 2) << "the saves that waited were written once, as the newest";
    EXPECT_EQ(saved.count(), 4);
    EXPECT_TRUE(document()->isSaved());
    EXPECT_FALSE(savingLabel()->isVisible());
}

// Closing while a slow write runs waits for it: once close() returns, the file is the whole
// table, not the old one or a part.
TEST_F(BackgroundSaveTest, ClosingDuringAWriteWaitsAndLeavesTheWholeFile)
{
    QByteArray entries;
    for (int i = 0; i < 3000; ++i)
        entries += "词" + QByteArray::number(i) + "\tc" + QByteArray::number(i) + "\t1\r\n";
    startInBackground(entries);
    std::atomic<bool> writing = false;
    document()->setBeforeBackgroundWrite([&writing] {
        writing = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });

    confirm(u"最后一个"_s, u"zhyg"_s);
    QTRY_VERIFY(writing.load());
    const QByteArray expected = renderingOfTable();
    ASSERT_NE(savedBytes(), expected);

    window->close();

    EXPECT_EQ(savedBytes(), expected);
    EXPECT_FALSE(document()->isWriting());
    EXPECT_TRUE(document()->isSaved());
}

// An undo and a read of the file wait for the write under way, so that what they do comes
// after it: the undo puts the file back as it was, 重新载入 reads what the save wrote.
TEST_F(BackgroundSaveTest, UndoAndReloadComeAfterTheWriteUnderWay)
{
    const QByteArray before = kHeader + "甲\tjia\t1\r\n";
    startInBackground("甲\tjia\t1\r\n");
    std::atomic<bool> slow = true;
    document()->setBeforeBackgroundWrite([&slow] {
        if (slow)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });

    confirm(u"新词"_s, u"xc"_s);
    ASSERT_TRUE(document()->isWriting());
    document()->undoStack()->undo();

    EXPECT_FALSE(document()->isWriting());
    EXPECT_EQ(savedBytes(), before);
    EXPECT_EQ(phrases().size(), 1u);
    EXPECT_TRUE(document()->isSaved());

    confirm(u"新词"_s, u"xc"_s);
    ASSERT_TRUE(document()->isWriting());
    window->reload_from_disk();

    EXPECT_EQ(phrases().size(), 2u) << "the reload read the table the save wrote";
    EXPECT_TRUE(dialogs->fileChangedQuestions.isEmpty())
        << "our own write is not another program's change";
    EXPECT_EQ(window->notices()->stateText(u"file_changed"_s), QString());
    slow = false;
}

// The disk is full when the write runs: the failure is said as a save's always was, the
// file keeps its bytes, the table keeps the entry and is not saved; the next save, with
// room again, writes it.
TEST_F(BackgroundSaveTest, AFailedWriteOnAFullDiskIsSaidAndTheNextSaveWritesTheTable)
{
    ScratchMount disk(256 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason();
    startInBackground(QByteArray());
    const QByteArray small = kHeader + "甲\tjia\t1\r\n乙\tyi\t2\r\n";
    const QString path = disk.write(u"custom_phrase.txt"_s, small);
    dialogs->openFileAnswers.push_back(path);
    click("import_button");
    ASSERT_EQ(phrases().size(), 2u);
    holdWrites();
    QSignalSpy failed(document(), &PhraseDocument::saveFailed);
    QSignalSpy saved(document(), &PhraseDocument::saved);

    confirm(u"新词"_s, u"xc"_s);
    QTRY_COMPARE(m_gate.arrived(), 1);
    // The disk fills while the write waits to run.
    disk.fill();
    dialogs->messages.clear();
    m_gate.open();
    QTRY_VERIFY(!document()->isWriting());

    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(saved.count(), 0);
    ASSERT_FALSE(dialogs->messages.empty());
    EXPECT_EQ(dialogs->messages.front().kind, MessageKind::Error);
    EXPECT_TRUE(dialogs->messages.front().text.startsWith(u"保存文件时出错：磁盘空间不足"_s))
        << dialogs->messages.front().text.toStdString();
    EXPECT_EQ(TempDir::read(path), small);
    EXPECT_FALSE(document()->isSaved());
    EXPECT_FALSE(document()->isSavedOrSaving());
    EXPECT_EQ(phrases().size(), 3u) << "the entry stays in the table";
    EXPECT_FALSE(savingLabel()->isVisible());

    ASSERT_TRUE(QFile::remove(disk.path(u"filler"_s)));
    click("save_button");
    QTRY_VERIFY(!document()->isWriting());

    EXPECT_EQ(saved.count(), 1);
    EXPECT_TRUE(document()->isSaved());
    EXPECT_EQ(TempDir::read(path), renderingOfTable());
    EXPECT_TRUE(TempDir::read(path).contains("新词\txc"));
}
