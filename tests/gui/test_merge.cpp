// 文件 → 合并导入… and 导出为…: a merge through the review, its undo, the sources it
// refuses, the review dialog itself, the export, and the standard code beside the code
// box.

#include "app/merge/merge_dialog.h"
#include "app/merge/merge_review_model.h"
#include "app/merge/merge_session.h"
#include "app/merge/status_filter_bar.h"
#include "base/source_file.h"
#include "base/text_decoding.h"
#include "phrases/microsoft_phrases.h"
#include "phrases/text_replacements.h"
#include "window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStringEncoder>
#include <QThread>
#include <QToolButton>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace tovalune::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// Both codes clash with sources used below: 人们 arrives on rm and 中国 on khlg. Rows end in CRLF
// because saved files are compared byte for byte, and a save puts kHeader in front of them.
// Several tests rely on there being exactly two rows here.
const QByteArray kTable = QByteArrayLiteral("人民\trm\t3\r\n中国\tkhlg\t3\r\n");

QByteArray textReplacements(const QString& body)
{
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n"_s +
            body + u"</array>\n</plist>\n"_s)
        .toUtf8();
}

QString replacement(const QString& shortcut, const QString& phrase)
{
    // The parameters come as shortcut, phrase but the markup wants the phrase first, hence the
    // swapped arguments. The two-argument form of arg fills both places in one pass, so a percent
    // sign followed by a digit inside a phrase is not taken for a placeholder.
    return u"<dict><key>phrase</key><string>%1</string><key>shortcut</key><string>%2</string>"
           "</dict>\n"_s.arg(phrase, shortcut);
}

// What stops a reading short, or stops it before it starts.
QString problemOf(const MergeSession& session)
{
    // The session's own problem wins, and the review's is the fallback when the session has none.
    // An empty result means that neither reported anything.
    return session.problem().isEmpty() ? session.review().sourceProblem() : session.problem();
}

// Another input method's custom phrases, saved as UTF-16 with a byte-order mark.
QByteArray utf16Source(const QString& text)
{
    // The byte-order mark has to be asked for, as the encoder writes none by default. It gives the
    // reader something to tell UTF-16 LE from the UTF-8 and GB18030 sources used in other tests.
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}

// Tests that go through the window queue a path in dialogs and set onMergeReview before they call
// the command. That callback plays the user in the review: it may tick and edit rows, and its
// return value says whether to add them. Tests of the dialog itself skip this path and build a
// MergeSession and a MergeDialog directly, with the session declared first because the dialog
// refers to it and must be destroyed before it.
class MergeTest : public WindowTest {
protected:
    QAction* undoAction() const { return widget<QAction>("undo_action"); }
};

// The column `column` of every row the review dialog's table shows, top to bottom.
QStringList shownColumn(const QTableView* view, int column)
{
    // Rows are counted in the view's own model, so the result follows the current sorting and
    // filter. Row numbers here are therefore not positions in session.review().rows(), which keeps
    // the order of the source.
    QStringList cells;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        cells.append(view->model()->index(row, column).data().toString());
    return cells;
}

void clickHeader(QTableView* view, int column)
{
    QHeaderView* header = view->horizontalHeader();
    // The section's position already takes horizontal scrolling into account, and half its width
    // leads to its middle: a section at 100 that is 60 wide is clicked at 130. The middle stays
    // clear of the edges, where a press would begin a resize instead of a sort.
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

QToolButton* statusButton(const QDialog& dialog, std::optional<ReviewStatus> status)
{
    // The buttons are found by object name, which ends in the number of the status, or in "all"
    // when no status is given. The result is null if the dialog has no such button, and callers
    // use it without a check.
    return dialog.findChild<QToolButton*>(
        status ? u"merge_status_%1"_s.arg(static_cast<int>(*status)) : u"merge_status_all"_s);
}

TEST_F(MergeTest, AddsTheTickedEntriesAsOneSavedUndoableStep)
{
    startWith(kTable);
    // The line that begins with a semicolon is a remark and yields no row, so seven lines give six
    // rows, numbered from 0 in the order written. An order of -1 marks an entry its owner has
    // switched off.
    const QString source = dir.write(u"sogou.txt"_s, utf16Source(u"; 导出的自定义短语\r\n"
                                                                 "nh,1=你好\r\n"
                                                                 "sj,2=世界你好\r\n"
                                                                 "sj,1=世界\r\n"
                                                                 "rm,1=人们\r\n"
                                                                 "khlg,1=中国\r\n"
                                                                 "off,-1=停用\r\n"_s));
    dialogs->openFileAnswers.push_back(source);
    // This runs inside merge_import, after the source has been read and before anything is added,
    // so the statuses seen here are those the user would see first.
    dialogs->onMergeReview = [](MergeSession& session) {
        EXPECT_EQ(session.encoding(), text::TextEncoding::Utf16LE);
        EXPECT_EQ(session.format(), SourceFormat::CustomPhrase);
        MergeReview& review = session.review();
        EXPECT_EQ(review.rows().size(), 6u);
        // 人们 would replace 人民 on its code: the user wants that, and types another code
        // for 你好.
        EXPECT_EQ(review.rows()[3].status, ReviewStatus::SameCode);
        // A row whose code is already taken starts unticked, because adding it would overwrite a
        // phrase the user has.
        EXPECT_FALSE(review.rows()[3].ticked);
        review.setTicked(3, true);
        // The new code applies to row 0 alone. The entry must then be saved under wqvb, and nh
        // must not appear in the file.
        review.setCode(0, u"wqvb"_s);
        // Keeping one line per code, the second entry of sj would replace the first.
        EXPECT_EQ(review.rows()[2].status, ReviewStatus::SameCode);
        EXPECT_EQ(review.rows()[4].status, ReviewStatus::Existing);
        EXPECT_EQ(review.rows()[5].status, ReviewStatus::SwitchedOff);
        return true;
    };
    const QByteArray before = savedBytes();
    window->merge_import();

    EXPECT_EQ(dialogs->mergeReviews, 1);
    // 人们 takes the place of 人民 instead of going to the end, 中国 stays untouched, and the other two
    // additions follow in source order. Each added row gets weight 3, whatever its order number
    // was: 世界你好 came with 2.
    const QByteArray added = kHeader + QByteArrayLiteral("人们\trm\t3\r\n中国\tkhlg\t3\r\n"
                                                         "你好\twqvb\t3\r\n"
                                                         "世界你好\tsj\t3\r\n");
    EXPECT_EQ(savedBytes(), added);
    // Rows 0, 1 and 3 are added; row 2 (same code), row 4 (existing) and row 5 (switched off) are
    // skipped. The one replacement is 人民, and 人们 is counted among the additions as well.
    EXPECT_EQ(notice(), u"合并导入：添加 3 条，跳过 3 条，替换 1 条"_s);
    EXPECT_TRUE(logText().contains(u"合并导入：添加 3 条"_s));
    // One backup of the file the save replaced.
    EXPECT_EQ(QDir(dir.path(u"backups"_s))
                      .entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)
                      .size() +
                  QDir(dir.path(u"backups"_s)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
              1);

    // This is an assertion that stops the test, since triggering some other undo step would make
    // the checks after it meaningless.
    ASSERT_EQ(undoAction()->text(), u"撤销 合并导入"_s);
    undoAction()->trigger();
    // One undo takes back the three additions and the replacement together, and the file on disk
    // follows without a separate save.
    EXPECT_EQ(savedBytes(), before);
    EXPECT_EQ(window->phrase_lines().size(), 2);
}

TEST_F(MergeTest, NothingChangesUntilTheUserAdds)
{
    const struct {
        const char* name;
        // Sources with zero bytes inside are built with an explicit length. From a bare literal,
        // QByteArray would stop at the first zero byte and the case would test a shorter file.
        QByteArray source;
        // For the refused sources this returns true, as if the user had pressed the add button.
        // The table must stay as it was even then, because there is no row to add.
        std::function<bool(MergeSession&)> review;
        const char16_t* problem;
        // Read as GB18030 first (neither is UTF-8); Wine has no GB18030 code page.
        bool needsGb18030 = false;
    } cases[] = {
        {"closed without adding", "xx,1=新词\n", [](MergeSession&) { return false; }, u""},
        {"nothing ticked", "xx,1=新词\n",
         [](MergeSession& session) {
             session.review().setTicked(0, false);
             return true;
         },
         u""},
        {"binary file", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         [](MergeSession&) { return true; }, u"文件含有空字符，不是文本文件", true},
        {"bytes that no encoding reads", "a\n\xFF\xFF\n", [](MergeSession&) { return true; },
         u"文件不是有效的 GB18030 文本（第 2 行含有无法解码的字节）", true},
        {"in none of the formats", "{\n  \"a\": 1\n}\n", [](MergeSession&) { return true; },
         u"无法识别文件格式"},
        {"a phrase file cut in its header", QByteArray("mschxudp\x02\x00\x60\x00", 12),
         [](MergeSession&) { return true; }, u"微软用户自定义短语文件的文件头不完整"},
        {"a property list of settings",
         "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>a</key><true/></dict>"
         "</plist>\n",
         [](MergeSession&) { return true; }, u"不是 macOS 文本替换文件"},
        {"a binary property list", QByteArray("bplist00\xd1\x01\x02Tabcd\x08\x0b", 16),
         [](MergeSession&) { return true; }, u"这是二进制格式的属性列表（bplist）"},
        {"entity expansion",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
         "\"&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n"
         "<plist><array><dict><key>phrase</key><string>&c;</string><key>shortcut</key>"
         "<string>lol</string></dict></array></plist>\n",
         [](MergeSession&) { return true; }, u"第 2 行的文档类型声明（DOCTYPE）带有自己的声明"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsGb18030 && !tovalune::text::gb18030Supported())
            continue;
        // The table is loaded again for each case, so no case sees what an earlier one left
        // behind. The expected review count of 1 in each pass relies on this too.
        startWith(kTable);
        const QByteArray before = savedBytes();
        QString problem;
        dialogs->openFileAnswers.push_back(dir.write(u"source.txt"_s, c.source));
        // The session is handed to this callback alone, so its problem is copied out here and
        // compared once merge_import has returned.
        dialogs->onMergeReview = [&](MergeSession& session) {
            problem = problemOf(session);
            return c.review(session);
        };
        window->merge_import();
        EXPECT_EQ(dialogs->mergeReviews, 1);
        const QString expected = QString::fromUtf16(c.problem);
        // The empty case needs its own branch: each string starts with the empty string, so
        // startsWith alone would accept an unexpected problem where none should be reported.
        EXPECT_TRUE(expected.isEmpty() ? problem.isEmpty() : problem.startsWith(expected))
            << problem.toStdString();
        EXPECT_EQ(savedBytes(), before);
        EXPECT_EQ(window->phrase_lines().size(), 2);
        // A merge that adds nothing must not leave an empty step in the undo history.
        EXPECT_FALSE(undoAction()->isEnabled());
        EXPECT_TRUE(dialogs->messages.empty());
    }
}

// Microsoft's user-defined phrases and macOS text replacements through the review: a
// shortcut of digits given a code there, and a file that breaks off offering what it
// held before.
TEST_F(MergeTest, MergesMicrosoftPhrasesAndTextReplacements)
{
    startWith(kTable);
    // The phrase file comes from the program's own renderer, so this test also shows that what the
    // export writes can be read back.
    const QByteArray dat = renderMicrosoftPhrases({"合并\thb\t3\n", "导入\tdr\t3\n"}, 0).bytes;
    const struct {
        const char* name;
        QString file;
        QByteArray bytes;
        SourceFormat format;
        std::function<void(MergeReview&)> review;
        const char16_t* problem;
        // The rows expected after those of kTable. For the file that lacks its last four bytes
        // this is the first entry alone: the second is damaged, the problem names it, and what was
        // read before it is still offered.
        QByteArray added;
    } cases[] = {
        {"phrase file", u"phrases.dat"_s, dat, SourceFormat::MicrosoftPhrases, [](MergeReview&) {},
         u"", "合并\thb\t3\r\n导入\tdr\t3\r\n"},
        {"phrase file cut short", u"cut.dat"_s, dat.first(dat.size() - 4),
         SourceFormat::MicrosoftPhrases, [](MergeReview&) {}, u"第 2 条", "合并\thb\t3\r\n"},
        {"text replacements", u"Text Substitutions.plist"_s,
         textReplacements(replacement(u"2day"_s, u"今天"_s) + replacement(u"dz"_s, u"地址"_s)),
         SourceFormat::TextReplacements,
         [](MergeReview& review) {
             // A digit cannot be typed as part of a code here, so the row is marked unsupported.
             // It keeps its shortcut as the code, which lets the user see what to change.
             EXPECT_EQ(review.rows()[0].status, ReviewStatus::Unsupported);
             EXPECT_EQ(review.rows()[0].code, u"2day"_s);
             // No call to setTicked follows, yet 今天 is expected in the saved file, so giving an
             // unsupported row a usable code also ticks it.
             review.setCode(0, u"wgjt"_s);
         },
         u"", "今天\twgjt\t3\r\n地址\tdz\t3\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startWith(kTable);
        dialogs->openFileAnswers.push_back(dir.write(c.file, c.bytes));
        const QByteArray before = savedBytes();
        dialogs->onMergeReview = [&](MergeSession& session) {
            EXPECT_EQ(session.format(), c.format);
            EXPECT_TRUE(problemOf(session).contains(QString::fromUtf16(c.problem)))
                << problemOf(session).toStdString();
            // Nothing is written while the review is open.
            EXPECT_EQ(savedBytes(), before);
            c.review(session.review());
            return true;
        };
        window->merge_import();
        // The rows that were there come first and unchanged, with the new ones appended. Comparing
        // the whole file also shows that the line endings became CRLF although the sources have
        // none.
        EXPECT_EQ(savedBytes(), kHeader + kTable + c.added);
    }
}

// What would never end or fill the memory is refused before the review opens, without
// waiting: a named pipe nobody writes to, a device, a file over the size limit.
TEST_F(MergeTest, RefusesPipesDevicesAndHugeFilesAtOnce)
{
    startWith(kTable);
    QStringList sources;
#ifdef Q_OS_UNIX
    const QString fifo = dir.path(u"pipe.txt"_s);
    // Opening a pipe for reading normally blocks until something opens it for writing. The
    // source's type therefore has to be checked before it is opened, or this test would hang
    // instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    sources << fifo;
    // The device never reports an end, so a plain read to the end would go on until memory ran
    // out. Some sandboxes lack it, hence the check.
    if (QFileInfo::exists(u"/dev/zero"_s))
        sources << u"/dev/zero"_s;
#endif
    const QString huge = dir.path(u"huge.txt"_s);
    QFile file(huge);
    // One byte over the limit is the smallest size that must be refused. Resizing sets the length
    // without the test having to write the content.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(kSourceFileLimit + 1));
    file.close();
    sources << huge;
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        // The same dialogs object serves all the sources, so old messages are removed to let the
        // count below speak for this source alone.
        dialogs->messages.clear();
        dialogs->openFileAnswers.push_back(source);
        window->merge_import();
        EXPECT_EQ(dialogs->mergeReviews, 0);
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].kind, MessageKind::Error);
        // Either wording will do, because the loop mixes sources refused for their type with one
        // refused for its size.
        EXPECT_TRUE(dialogs->messages[0].text.contains(u"不是普通文件"_s) ||
                    dialogs->messages[0].text.contains(u"超过了合并导入能读的 64.0 MB"_s))
            << dialogs->messages[0].text.toStdString();
    }
    EXPECT_EQ(window->phrase_lines().size(), 2);
}

TEST_F(MergeTest, RefusesTheOpenFileAndFilesItCannotRead)
{
    startWith(kTable);
    // The open table is turned down with a warning, and the missing file with an error. Neither
    // gets as far as a review, and the messages are checked together afterwards in the order of
    // the two calls.
    dialogs->openFileAnswers.push_back(phraseFile());
    window->merge_import();
    dialogs->openFileAnswers.push_back(dir.path(u"missing.txt"_s));
    window->merge_import();
    EXPECT_EQ(dialogs->mergeReviews, 0);
    ASSERT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(dialogs->messages[0].kind, MessageKind::Warning);
    EXPECT_EQ(dialogs->messages[0].text, u"这个文件就是当前打开的短语表，它的条目都已在表中。"_s);
    EXPECT_EQ(dialogs->messages[1].kind, MessageKind::Error);
    EXPECT_TRUE(dialogs->messages[1].text.startsWith(u"合并导入时出错："_s));
    EXPECT_EQ(window->phrase_lines().size(), 2);
}

TEST_F(MergeTest, ExportsTheCustomPhraseFormatAtomically)
{
    // 乙 stands first but has the lower weight, so the export has to sort by weight to get the
    // order right. The third phrase spans two lines: U+2029 stands for the line break, because a
    // real one would end the row.
    startWith(
        QByteArrayLiteral("乙\tab\t1\r\n甲\tab\t5\r\n第一行\u2029\u3000\u3000第二行\tdy\t3\r\n"));
    const QString target = dir.path(u"export.txt"_s);
    dialogs->saveFileAnswers.push_back(target);
    window->export_phrases();
    // Weights turn into positions within a code: 甲 with 5 becomes ab,1 and 乙 with 1 becomes ab,2,
    // while dy starts again at 1. The phrase with a line break is put in quotes, with the break
    // written as a backslash and an n, so that each entry stays on one line.
    EXPECT_EQ(TempDir::read(target),
              QByteArray("ab,1=甲\nab,2=乙\ndy,1=\"第一行\\n\u3000\u3000第二行\"\n"));
    EXPECT_EQ(notice(), u"已导出 3 条短语到 %1"_s.arg(shownPath(target)));

    // Never over the table Rime reads.
    const QByteArray before = savedBytes();
    dialogs->saveFileAnswers.push_back(phraseFile());
    window->export_phrases();
    EXPECT_EQ(savedBytes(), before);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].kind, MessageKind::Warning);
}

TEST_F(MergeTest, ExportsMicrosoftPhrasesAndTextReplacements)
{
    startWith(
        QByteArrayLiteral("乙\tab\t1\r\n甲\tab\t5\r\n第一行\u2029\u3000\u3000第二行\tdy\t3\r\n"));
    const struct {
        // The cases differ in the file name and nothing else tells the command which format is
        // wanted, so the suffix decides it.
        const char16_t* file;
        const char* startsWith;
        qsizetype written;
        // Part of the line that names the phrase the format cannot hold, or null when all three
        // fit. The Microsoft file takes the two phrases of one line and leaves out the one under
        // dy, so its notice counts 2 and the property list's counts 3.
        const char16_t* leftOut;
    } cases[] = {
        {u"phrases.dat", "mschxudp", 2, u"dy「第一行↵\u3000\u3000第二行」：多行短语"},
        {u"replacements.plist", "<?xml", 3, nullptr},
    };
    for (const auto& c : cases) {
        const QString target = dir.path(QString::fromUtf16(c.file));
        SCOPED_TRACE(target.toStdString());
        // The table is loaded once for both formats, so the warning from the first export would
        // otherwise still be there when the second one expects none.
        dialogs->messages.clear();
        dialogs->saveFileAnswers.push_back(target);
        window->export_phrases();
        EXPECT_TRUE(TempDir::read(target).startsWith(c.startsWith));
        EXPECT_EQ(notice(), u"已导出 %1 条短语到 %2"_s.arg(c.written).arg(shownPath(target)));
        if (!c.leftOut) {
            EXPECT_TRUE(dialogs->messages.empty());
            continue;
        }
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].kind, MessageKind::Warning);
        EXPECT_TRUE(dialogs->messages[0].text.contains(u"放不下以下 1 条，没有导出"_s));
        EXPECT_TRUE(dialogs->messages[0].text.contains(QString::fromUtf16(c.leftOut)))
            << dialogs->messages[0].text.toStdString();
    }
}

TEST_F(MergeTest, StandardCodeFillsTheCodeBox)
{
    startWith(QByteArray());
    auto* standard = widget<QPushButton>("standard_code_button");
    textBox()->setPlainText(u"中文"_s);
    // The button follows the text box through the event loop, so pending events are handled before
    // it is read. The same step is repeated after each change of text below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(standard->isVisibleTo(window.get()));
    EXPECT_EQ(standard->text(), u"标准码：khyy"_s);
    standard->click();
    // A click fills in the code and leaves the phrase as it is. For two characters the code is
    // made of the first two keys of each: kh from 中 and yy from 文.
    expectEditor(u"中文"_s, u"khyy"_s, u"3"_s);
    // Four characters and more: the first key of the first three and of the last.
    textBox()->setPlainText(u"你好世界中"_s);
    QCoreApplication::processEvents();
    // Of the five characters 你好世界中, the keys are w, v and a from the first three and k from the
    // last; the fourth, 界, contributes nothing.
    EXPECT_EQ(standard->text(), u"标准码：wvak"_s);
    // A character the table lacks: no standard code.
    textBox()->setPlainText(u"中x"_s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(standard->isVisibleTo(window.get()));
}

// The review names the file as Windows writes it, not as Qt's file dialog gave it.
TEST_F(MergeTest, ReviewDialogNamesTheFileAsWindowsWritesIt)
{
#ifndef Q_OS_WIN
    GTEST_SKIP() << "only Windows writes paths with other separators than Qt";
#else
    startWith(kTable);
    const QString path = dir.path(u"词表/words.txt"_s);
    // Without a forward slash in the path, the replacement below would change nothing and the
    // comparison would prove nothing.
    ASSERT_TRUE(path.contains(u'/'));
    ReviewRules rules;
    // The test concerns the path alone, so no word is given a code.
    rules.codeFor = [](QStringView, QString&) -> std::optional<QString> { return std::nullopt; };
    MergeSession session(path, "中文\n", window->phrase_lines(), rules);
    MergeDialog dialog(session);
    auto* label = dialog.findChild<QLabel*>(u"merge_file_label"_s);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), u"文件："_s + QString(path).replace(u'/', u'\\'));
    // The label needs no finished reading, but the wait lets the reading end before the session
    // goes out of scope.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.isComplete(); }, 10000));
#endif
}

// The real review dialog, offscreen: the rows, ticking and editing through the model, the
// summary, and 取消 of a long read.
TEST_F(MergeTest, ReviewDialogShowsTicksAndEditsTheRows)
{
    startWith(kTable);
    ReviewRules rules;
    // Stands in for the Wubi table: it knows 中文 and reports a reason for anything else. That gives
    // one row that can be added at once and others that need a code from the user.
    rules.codeFor = [&](QStringView text, QString& why) -> std::optional<QString> {
        why = u"无"_s;
        return text == u"中文" ? std::optional<QString>(u"khyy"_s) : std::nullopt;
    };
    MergeSession session(dir.path(u"words.txt"_s), "中文\n外星人\n中国\n", window->phrase_lines(),
                         rules);
    MergeDialog dialog(session);
    auto* view = dialog.findChild<QTableView*>(u"merge_view"_s);
    auto* summary = dialog.findChild<QLabel*>(u"merge_summary"_s);
    auto* add = dialog.findChild<QPushButton*>(u"merge_add_button"_s);
    ASSERT_TRUE(view && summary && add);
    // The reading runs on another thread. qWaitFor keeps handling events, so the dialog hears of
    // its progress, and gives up after ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.isComplete(); }, 10000));
    QAbstractItemModel* model = view->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0, MergeReviewModel::StatusColumn).data().toString(), u"新增"_s);
    EXPECT_EQ(model->index(1, MergeReviewModel::StatusColumn).data().toString(), u"无法编码"_s);
    EXPECT_EQ(dialog.findChild<QComboBox*>(u"merge_format_box"_s)->currentText(),
              sourceFormatName(SourceFormat::WordList));
    EXPECT_TRUE(summary->text().contains(u"已勾选 1 条"_s)) << summary->text().toStdString();
    EXPECT_TRUE(add->isEnabled());

    // A code for the word the table cannot code, and a code with capitals.
    EXPECT_TRUE(model->setData(model->index(1, MergeReviewModel::CodeColumn), u"wjwx"_s));
    // Capitals are accepted with a note and not refused: setData returns true and the row becomes
    // ticked, which the count at the end depends on.
    EXPECT_TRUE(model->setData(model->index(2, MergeReviewModel::CodeColumn), u"KHlg"_s));
    EXPECT_EQ(model->index(1, MergeReviewModel::StatusColumn).data(Qt::CheckStateRole),
              QVariant(Qt::Checked));
    EXPECT_TRUE(model->index(2, MergeReviewModel::NoteColumn)
                    .data()
                    .toString()
                    .contains(u"输入码含有 a–z 以外的字符"_s));
    // A tab separates the columns of the table file, so a weight that contains one would break its
    // row. The edit is refused as a whole.
    EXPECT_FALSE(model->setData(model->index(0, MergeReviewModel::WeightColumn), u"1\t2"_s));
    model->setData(model->index(0, MergeReviewModel::StatusColumn), Qt::Unchecked,
                   Qt::CheckStateRole);
    // One row was ticked at first. The two codes typed in ticked rows 1 and 2, making three, and
    // unticking row 0 leaves two.
    EXPECT_TRUE(summary->text().contains(u"已勾选 2 条"_s)) << summary->text().toStdString();
}

// The window's thread only shows the review: the source is read and every row coded on
// another thread, and a phrase of a million characters shows its beginning in its cell.
TEST_F(MergeTest, ReadsOffTheWindowsThreadAndShortensHugeCells)
{
    startWith(kTable);
    // Set by the coding callback on whichever thread runs it, and looked at here once the session
    // is complete.
    QThread* codedOn = nullptr;
    ReviewRules rules;
    rules.codeFor = [&](QStringView, QString&) -> std::optional<QString> {
        codedOn = QThread::currentThread();
        return u"aaaa"_s;
    };
    const QString huge = QString(1000000, u'长');
    MergeSession session(dir.path(u"words.txt"_s), (u"中文\n"_s + huge + u"\n"_s).toUtf8(),
                         window->phrase_lines(), rules);
    MergeDialog dialog(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.isComplete(); }, 20000));
    ASSERT_NE(codedOn, nullptr);
    EXPECT_NE(codedOn, QThread::currentThread());

    QAbstractItemModel* model = dialog.findChild<QTableView*>(u"merge_view"_s)->model();
    ASSERT_EQ(model->rowCount(), 2);
    const QModelIndex cell = model->index(1, MergeReviewModel::TextColumn);
    const QString shown = cell.data().toString();
    EXPECT_TRUE(shown.startsWith(QString(MergeReviewModel::kCellLimit, u'长') + u"…"_s));
    // The slack of 40 leaves room for a short remark after the ellipsis, while still showing that
    // the cell does not carry the million characters, which would be costly to lay out.
    EXPECT_LT(shown.size(), MergeReviewModel::kCellLimit + 40);
    EXPECT_LT(cell.data(Qt::ToolTipRole).toString().size(), MergeReviewModel::kToolTipLimit + 80);
    // An editor opened on the cell must get the whole phrase. If it got the shortened text,
    // confirming the edit would cut the phrase down to that.
    EXPECT_EQ(cell.data(Qt::EditRole).toString(), huge);
}

TEST_F(MergeTest, LongReadShowsProgressAndCanBeCancelled)
{
    startWith(kTable);
    QByteArray words;
    // Each line is 13 bytes of UTF-8, so this makes a source of 5.2 MB, meant to keep the reader
    // busy long enough to be stopped.
    for (int i = 0; i < 400000; ++i)
        words += "中文世界\n";
    MergeSession session(dir.path(u"long.txt"_s), words, window->phrase_lines(), ReviewRules());
    MergeDialog dialog(session);
    dialog.show();
    auto* progress = dialog.findChild<QProgressBar*>(u"merge_progress"_s);
    // Waiting for either outcome keeps a fast machine from running into the timeout. If the
    // reading has already finished there is nothing to cancel, and the test is skipped instead of
    // failed.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return progress->isVisible() || session.isComplete(); }, 20000));
    if (session.isComplete())
        GTEST_SKIP() << "the machine read 400,000 lines before the progress bar was due";
    QTest::mouseClick(dialog.findChild<QPushButton*>(u"merge_stop_button"_s), Qt::LeftButton);
    // No events are handled between the click and these checks, so cancelling has to take effect
    // within the click itself. The session ends neither running nor complete, and that state keeps
    // the add button disabled.
    EXPECT_FALSE(session.isRunning());
    EXPECT_FALSE(session.isComplete());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(dialog.findChild<QLabel*>(u"merge_problem_label"_s)->text(),
              u"已取消读取，没有添加任何内容。"_s);
    EXPECT_FALSE(dialog.findChild<QPushButton*>(u"merge_add_button"_s)->isEnabled());
}

// The review dialog over text replacements: a 不支持 shortcut's code is editable, and a
// 50 MB list is read in steps the user can stop.
TEST_F(MergeTest, ReviewDialogOverTextReplacements)
{
    startWith(kTable);
    MergeSession small(dir.path(u"r.plist"_s),
                       textReplacements(replacement(u"2day"_s, u"今天"_s)) + "<broken",
                       window->phrase_lines(), ReviewRules());
    MergeDialog dialog(small);
    ASSERT_TRUE(QTest::qWaitFor([&] { return small.isComplete(); }, 10000));
    QAbstractItemModel* model = dialog.findChild<QTableView*>(u"merge_view"_s)->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, MergeReviewModel::StatusColumn).data().toString(), u"不支持"_s);
    EXPECT_TRUE(model->flags(model->index(0, MergeReviewModel::CodeColumn)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->setData(model->index(0, MergeReviewModel::CodeColumn), u"wgjt"_s));
    EXPECT_EQ(model->index(0, MergeReviewModel::StatusColumn).data().toString(), u"新增"_s);
    // The text after the list is reported, and the list is offered.
    EXPECT_TRUE(dialog.findChild<QLabel*>(u"merge_problem_label"_s)->text().contains(u"第 7 行"_s))
        << dialog.findChild<QLabel*>(u"merge_problem_label"_s)->text().toStdString();
    // A problem in the source does not block adding by itself: the row that was read before it has
    // a valid code by now and can be added.
    EXPECT_TRUE(dialog.findChild<QPushButton*>(u"merge_add_button"_s)->isEnabled());

    QString body;
    const QString one = replacement(u"abcd"_s, u"一个相当长的替换短语，让文件更快地变大一些"_s);
    body.reserve(50 * 1024 * 1024);
    // A QString holds two bytes per unit, so the loop runs until the text takes 50 MB in memory,
    // which is 26,214,400 units.
    while (body.size() * 2 < 50 * 1024 * 1024)
        body += one;
    MergeSession large(dir.path(u"large.plist"_s), textReplacements(body), window->phrase_lines(),
                       ReviewRules());
    MergeDialog longRead(large);
    longRead.show();
    auto* progress = longRead.findChild<QProgressBar*>(u"merge_progress"_s);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return progress->isVisible() || large.isComplete(); }, 60000));
    if (large.isComplete())
        GTEST_SKIP() << "the machine read 50 MB before the progress bar was due";
    QTest::mouseClick(longRead.findChild<QPushButton*>(u"merge_stop_button"_s), Qt::LeftButton);
    // Stopping must work in the middle of a property list as it does for a list of words, with
    // nothing offered and the table left at its two rows.
    EXPECT_FALSE(large.isComplete());
    EXPECT_FALSE(longRead.findChild<QPushButton*>(u"merge_add_button"_s)->isEnabled());
    EXPECT_EQ(window->phrase_lines().size(), 2);
}

// The review of a source of every status: a click on a header sorts by that column
// (weights as numbers), a part of the count line shows that status alone, 全选 and 全不选
// act on the rows shown, and a shared code's note says what the tick does.
TEST_F(MergeTest, ReviewSortsFiltersAndTicksTheRowsShown)
{
    startWith(kTable);
    ReviewRules rules;
    rules.reverseLookupKey = u"z"_s;
    // The five rows cover four statuses: 人们 shares its code with 人民, 甲 and 乙 are new, 中国 is in the
    // table already, and the code of 丙 begins with the reverse-lookup key z. The weights are
    // chosen so that sorting them as text would put 10 between 1 and 2.
    MergeSession session(dir.path(u"dict.txt"_s),
                         "人们\trm\t10\n甲\tjia\t9\n乙\tyi\t2\n中国\tkhlg\t1\n丙\tzbing\t3\n",
                         window->phrase_lines(), rules);
    MergeDialog dialog(session);
    dialog.show();
    auto* view = dialog.findChild<QTableView*>(u"merge_view"_s);
    auto* summary = dialog.findChild<QLabel*>(u"merge_summary"_s);
    ASSERT_TRUE(view && summary);
    // The table stays hidden while the source is read, so its becoming visible also means that the
    // rows are there.
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 10000);
    using C = MergeReviewModel::Column;
    EXPECT_EQ(shownColumn(view, C::TextColumn),
              (QStringList{u"人们"_s, u"甲"_s, u"乙"_s, u"中国"_s, u"丙"_s}));

    // The order of the cases matters, since each click builds on the one before. The weight column
    // comes twice in a row because a second click on the same header reverses the direction. Texts
    // sort by character code, which puts 丙 (U+4E19) before 中 (U+4E2D), 乙 (U+4E59), 人 (U+4EBA) and
    // 甲 (U+7532).
    const struct {
        int column;
        QStringList texts;
    } sorts[] = {
        // 1, 2, 3, 9, 10: as numbers, not as text.
        {C::WeightColumn, {u"中国"_s, u"乙"_s, u"丙"_s, u"甲"_s, u"人们"_s}},
        {C::WeightColumn, {u"人们"_s, u"甲"_s, u"丙"_s, u"乙"_s, u"中国"_s}},
        // 新增 first, in source order, then 已有, 同码已有, 反查键开头.
        {C::StatusColumn, {u"甲"_s, u"乙"_s, u"中国"_s, u"人们"_s, u"丙"_s}},
        {C::TextColumn, {u"丙"_s, u"中国"_s, u"乙"_s, u"人们"_s, u"甲"_s}},
        {C::CodeColumn, {u"甲"_s, u"中国"_s, u"人们"_s, u"乙"_s, u"丙"_s}},
    };
    for (const auto& sort : sorts) {
        SCOPED_TRACE(sort.column);
        clickHeader(view, sort.column);
        EXPECT_EQ(shownColumn(view, C::TextColumn), sort.texts);
    }

    // The count line names the statuses there are, and shows one of them at a click.
    EXPECT_EQ(statusButton(dialog, std::nullopt)->text(), u"全部 5"_s);
    EXPECT_EQ(statusButton(dialog, ReviewStatus::New)->text(), u"新增 2"_s);
    EXPECT_EQ(statusButton(dialog, ReviewStatus::ReverseLookup)->text(), u"反查键开头 1"_s);
    // The button exists but is hidden, as no row has this status.
    EXPECT_FALSE(statusButton(dialog, ReviewStatus::CannotCode)->isVisible());
    QTest::mouseClick(statusButton(dialog, ReviewStatus::SameCode), Qt::LeftButton);
    EXPECT_EQ(shownColumn(view, C::TextColumn), QStringList{u"人们"_s});

    // Ticked or not, the note says what becomes of the table's texts on the code.
    const QModelIndex sameCode = view->model()->index(0, C::StatusColumn);
    const QModelIndex note = view->model()->index(0, C::NoteColumn);
    EXPECT_EQ(note.data().toString(), u"此编码已有「人民」；未勾选，不添加（勾选则替换原有的）"_s);
    ASSERT_TRUE(view->model()->setData(sameCode, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(note.data().toString(), u"此编码已有「人民」，添加后替换"_s);
    // 甲 and 乙 were ticked from the start, and 人们 makes three. The count covers the rows the filter
    // hides as well.
    EXPECT_TRUE(summary->text().contains(u"已勾选 3 条"_s)) << summary->text().toStdString();

    // 全不选 on the 新增 rows alone, 全选 on the row on the reverse-lookup key alone.
    QTest::mouseClick(statusButton(dialog, ReviewStatus::New), Qt::LeftButton);
    EXPECT_EQ(shownColumn(view, C::TextColumn), (QStringList{u"甲"_s, u"乙"_s}));
    QTest::mouseClick(dialog.findChild<QPushButton*>(u"merge_tick_none"_s), Qt::LeftButton);
    QTest::mouseClick(statusButton(dialog, ReviewStatus::ReverseLookup), Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>(u"merge_tick_all"_s), Qt::LeftButton);
    std::vector<bool> ticks;
    for (const ReviewRow& row : session.review().rows())
        ticks.push_back(row.ticked);
    // The ticks are read from the session, in source order, so sorting and filter play no part. 甲
    // and 乙 lost theirs, 丙 gained one, and 人们 kept its tick because it was hidden when the two
    // buttons were pressed.
    EXPECT_EQ(ticks, (std::vector<bool>{true, false, false, false, true}));
    QTest::mouseClick(statusButton(dialog, std::nullopt), Qt::LeftButton);
    EXPECT_EQ(view->model()->rowCount(), 5);

    // An edited row stays where it is until the user sorts again.
    clickHeader(view, C::CodeColumn);
    const QStringList byCode = shownColumn(view, C::TextColumn);
    const int jia = static_cast<int>(byCode.indexOf(u"甲"_s));
    // The code would move 甲 to the other end if the table sorted again at once, and the user would
    // lose sight of the row being edited. Its status does change at once, because the new code
    // begins with z.
    ASSERT_TRUE(view->model()->setData(view->model()->index(jia, C::CodeColumn), u"zzzz"_s));
    EXPECT_EQ(shownColumn(view, C::TextColumn), byCode);
    EXPECT_EQ(view->model()->index(jia, C::StatusColumn).data().toString(), u"反查键开头"_s);
}

// Progress and 取消 stand in the table's place from the first moment of a reading, also
// of one in another format; counts carry thousands separators.
TEST_F(MergeTest, ReviewShowsProgressAtOnceAndCountsWithSeparators)
{
    startWith(kTable);
    QByteArray words;
    for (int i = 0; i < 1500; ++i)
        words += u"词%1\n"_s.arg(i).toUtf8();
    ReviewRules rules;
    // Drops the leading 词 and writes each 0 of the number as a: 词105 gets c1a5. No two numbers
    // give the same code, so no row counts as sharing one and all 1,500 stay new and ticked.
    rules.codeFor = [](QStringView text, QString&) -> std::optional<QString> {
        return u"c"_s + text.mid(1).toString().replace(u'0', u'a');
    };
    MergeSession session(dir.path(u"words.txt"_s), words, window->phrase_lines(), rules);
    MergeDialog dialog(session);
    dialog.show();
    auto* progress = dialog.findChild<QProgressBar*>(u"merge_progress"_s);
    auto* stop = dialog.findChild<QPushButton*>(u"merge_stop_button"_s);
    auto* view = dialog.findChild<QTableView*>(u"merge_view"_s);
    // No event has been handled yet: whatever the reading has done, the window has not
    // been told.
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(stop->isVisible());
    EXPECT_FALSE(view->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 10000);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(statusButton(dialog, std::nullopt)->text(), u"全部 1,500"_s);
    EXPECT_EQ(statusButton(dialog, ReviewStatus::New)->text(), u"新增 1,500"_s);
    const QString summary = dialog.findChild<QLabel*>(u"merge_summary"_s)->text();
    EXPECT_TRUE(summary.startsWith(u"读取为 词语列表（每行一个词，用标准码），UTF-8，共 1,500 "
                                   "条，已勾选 1,500 条。"_s))
        << summary.toStdString();

    auto* formats = dialog.findChild<QComboBox*>(u"merge_format_box"_s);
    // QComboBox emits activated for a choice made by the user and not when its index is set from
    // code, so the test emits it itself. The entry is found by the number of the format stored
    // with it.
    Q_EMIT formats->activated(formats->findData(static_cast<int>(SourceFormat::CustomPhrase)));
    // The table must give way within the signal itself, before events are handled. Otherwise the
    // user could still tick rows from the reading that is being replaced.
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(view->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 10000);
}

// The source's format is named in the same words whatever it is: the format, then the
// encoding of its text.
TEST_F(MergeTest, ReviewNamesEveryFormatAlike)
{
    startWith(kTable);
    const struct {
        QString file;
        QByteArray bytes;
        // The beginning of the summary is enough here. What follows it concerns the ticks and
        // differs with the status of the entry.
        const char16_t* read;
    } cases[] = {
        {u"r.plist"_s, textReplacements(replacement(u"jt"_s, u"今天"_s)),
         u"读取为 macOS 文本替换（.plist），UTF-8，共 1 条"},
        {u"p.dat"_s, renderMicrosoftPhrases({"合并\thb\t3\n"}, 0).bytes,
         u"读取为 微软拼音/五笔 用户自定义短语（.dat），UTF-16 LE，共 1 条"},
        {u"s.txt"_s, utf16Source(u"nh,1=你好\r\n"_s),
         u"读取为 自定义短语（编码,顺序=短语），UTF-16 LE，共 1 条"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        MergeSession session(dir.path(c.file), c.bytes, window->phrase_lines(), ReviewRules());
        MergeDialog dialog(session);
        // The summary states the number of entries, so it is read once the reading has finished.
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.isComplete(); }, 10000));
        const QString summary = dialog.findChild<QLabel*>(u"merge_summary"_s)->text();
        EXPECT_TRUE(summary.startsWith(QString::fromUtf16(c.read))) << summary.toStdString();
    }
}

// Through the window: a word the Wubi table already gives first on its standard code and
// an entry on the reverse-lookup key are not ticked; what is added is selected and shown
// in the list, as added codes are.
TEST_F(MergeTest, LeavesRedundantEntriesOutAndShowsWhatItAdded)
{
    // The table has to be in place before startWith, as the window looks for it when it comes up.
    // The added line makes 中文 a word that khyy already gives, so a phrase for it would be
    // redundant.
    dir.write(u"wubi86.txt"_s, smallWubiTable() + "中文\tkhyy\n");
    QByteArray entries;
    // Three hundred rows are more than the list shows at once. An entry added at the end is then
    // out of sight unless the window scrolls to it.
    for (int i = 0; i < 300; ++i)
        entries += u"词%1\tc%1\t1\r\n"_s.arg(i).toUtf8();
    startWith(entries);
    // The Wubi table's words are read once the window is up.
    QCoreApplication::processEvents();
    const struct {
        const char* name;
        QString file;
        QByteArray bytes;
        std::vector<ReviewStatus> statuses;
        // One row of each source is new and gets added with weight 3, even from the dictionary,
        // which gives it weight 1.
        QByteArray added;
    } cases[] = {
        {"word list",
         u"words.txt"_s,
         "中文\n你好\n",
         {ReviewStatus::WubiFirst, ReviewStatus::New},
         "你好\twqvb\t3\r\n"},
        {"dictionary",
         u"d.dict.yaml"_s,
         "---\nname: d\n...\n回家\tzhj\t1\n世界\talwj\t1\n中文\tkhyy\t1\n",
         {ReviewStatus::ReverseLookup, ReviewStatus::New, ReviewStatus::WubiFirst},
         "世界\talwj\t1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = savedBytes();
        dialogs->openFileAnswers.push_back(dir.write(c.file, c.bytes));
        dialogs->onMergeReview = [&](MergeSession& session) {
            std::vector<ReviewStatus> statuses;
            for (const ReviewRow& row : session.review().rows())
                statuses.push_back(row.status);
            EXPECT_EQ(statuses, c.statuses);
            return true;
        };
        // Starts each pass from the top. After the first merge the list is already at its end, and
        // the second could pass without scrolling at all.
        phraseList()->scrollToTop();
        window->merge_import();
        // The table is not loaded again between the cases, so the second source is merged on top
        // of what the first one added.
        ASSERT_EQ(savedBytes(), before + c.added);
        // New rows go to the end, so the added one is the last: row 300 after the first merge and
        // row 301 after the second.
        const int added = static_cast<int>(window->phrase_lines().size()) - 1;
        std::vector<int> selected;
        for (const QModelIndex& index : phraseList()->selectionModel()->selectedRows())
            selected.push_back(index.row());
        EXPECT_EQ(selected, std::vector<int>{added});
        // Being partly visible is enough, as the exact scroll position depends on the height of
        // the rows and of the window.
        const QRect shown = phraseList()->visualRect(phraseList()->model()->index(added, 0));
        EXPECT_TRUE(phraseList()->viewport()->rect().intersects(shown)) << "scrolled into view";
    }
}

// The file dialogs of 合并导入… and 导出为… are titled after them, and the export offers a
// name; 导入 and 另存为 keep the toolkit's own.
TEST_F(MergeTest, FileDialogsAreTitledAfterTheirCommands)
{
    startWith(kTable);
    // No answer is queued for any of these commands, since the test looks at what each asks of its
    // file dialog and not at what it does with a path.
    window->merge_import();
    EXPECT_EQ(dialogs->lastFileDialogTitle, u"合并导入"_s);
    window->export_phrases();
    EXPECT_EQ(dialogs->lastFileDialogTitle, u"导出为"_s);
    EXPECT_EQ(dialogs->lastSuggestedName, u"custom_phrase-导出.txt"_s);
    EXPECT_EQ(dialogs->lastDefaultSuffix, u"txt"_s);
    widget<QAction>("import_action")->trigger();
    EXPECT_EQ(dialogs->lastFileDialogTitle, QString());
    widget<QAction>("save_as_action")->trigger();
    EXPECT_EQ(dialogs->lastFileDialogTitle, QString());
    // The name suggested by the export must not linger: save-as has to pass its own empty values,
    // or its dialog would offer the name of the export.
    EXPECT_EQ(dialogs->lastSuggestedName, QString());
}

} // namespace
} // namespace tovalune::testing
