// 文件 → 合并导入… and 导出为…: a merge through the review, its undo, the sources it
// refuses, the review dialog itself, the export, and the standard code beside the code
// box.

#include "app/merge/merge_dialog.h"
#include "app/merge/merge_review_model.h"
#include "app/merge/merge_session.h"
#include "base/source_file.h"
#include "base/text_decoding.h"
#include "phrases/microsoft_phrases.h"
#include "phrases/text_replacements.h"
#include "window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QProgressBar>
#include <QStatusBar>
#include <QStringEncoder>
#include <QThread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace tovalune::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

const QByteArray kTable = QByteArrayLiteral("人民\trm\t3\r\n中国\tkhlg\t3\r\n");

QByteArray textReplacements(const QString& body)
{
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n"_s +
            body + u"</array>\n</plist>\n"_s)
        .toUtf8();
}

QString replacement(const QString& shortcut, const QString& phrase)
{
    return u"<dict><key>phrase</key><string>%1</string><key>shortcut</key><string>%2</string>"
           "</dict>\n"_s.arg(phrase, shortcut);
}

// What stops a reading short, or stops it before it starts.
QString problemOf(const MergeSession& session)
{
    return session.problem().isEmpty() ? session.review().sourceProblem() : session.problem();
}

// Another input method's custom phrases, saved as UTF-16 with a byte-order mark.
QByteArray utf16Source(const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}

class MergeTest : public WindowTest {
protected:
    QAction* undoAction() const { return widget<QAction>("undo_action"); }
};

TEST_F(MergeTest, AddsTheTickedEntriesAsOneSavedUndoableStep)
{
    startWith(kTable);
    const QString source = dir.write(u"sogou.txt"_s, utf16Source(u"; 导出的自定义短语\r\n"
                                                                 "nh,1=你好\r\n"
                                                                 "sj,2=世界你好\r\n"
                                                                 "sj,1=世界\r\n"
                                                                 "rm,1=人们\r\n"
                                                                 "khlg,1=中国\r\n"
                                                                 "off,-1=停用\r\n"_s));
    dialogs->openFileAnswers.push_back(source);
    dialogs->onMergeReview = [](MergeSession& session) {
        EXPECT_EQ(session.encoding(), text::TextEncoding::Utf16LE);
        EXPECT_EQ(session.format(), SourceFormat::CustomPhrase);
        MergeReview& review = session.review();
        EXPECT_EQ(review.rows().size(), 6u);
        // 人们 would replace 人民 on its code: the user wants that, and types another code
        // for 你好.
        EXPECT_EQ(review.rows()[3].status, ReviewStatus::SameCode);
        EXPECT_FALSE(review.rows()[3].ticked);
        review.setTicked(3, true);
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
    const QByteArray added = kHeader + QByteArrayLiteral("人们\trm\t3\r\n中国\tkhlg\t3\r\n"
                                                         "你好\twqvb\t3\r\n"
                                                         "世界你好\tsj\t3\r\n");
    EXPECT_EQ(savedBytes(), added);
    EXPECT_EQ(notice(), u"合并导入：添加 3 条，跳过 3 条，替换 1 条"_s);
    EXPECT_TRUE(logText().contains(u"合并导入：添加 3 条"_s));
    // One backup of the file the save replaced.
    EXPECT_EQ(QDir(dir.path(u"backups"_s))
                      .entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)
                      .size() +
                  QDir(dir.path(u"backups"_s)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
              1);

    ASSERT_EQ(undoAction()->text(), u"撤销 合并导入"_s);
    undoAction()->trigger();
    EXPECT_EQ(savedBytes(), before);
    EXPECT_EQ(window->phrase_lines().size(), 2);
}

TEST_F(MergeTest, NothingChangesUntilTheUserAdds)
{
    const struct {
        const char* name;
        QByteArray source;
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
        startWith(kTable);
        const QByteArray before = savedBytes();
        QString problem;
        dialogs->openFileAnswers.push_back(dir.write(u"source.txt"_s, c.source));
        dialogs->onMergeReview = [&](MergeSession& session) {
            problem = problemOf(session);
            return c.review(session);
        };
        window->merge_import();
        EXPECT_EQ(dialogs->mergeReviews, 1);
        const QString expected = QString::fromUtf16(c.problem);
        EXPECT_TRUE(expected.isEmpty() ? problem.isEmpty() : problem.startsWith(expected))
            << problem.toStdString();
        EXPECT_EQ(savedBytes(), before);
        EXPECT_EQ(window->phrase_lines().size(), 2);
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
    const QByteArray dat = renderMicrosoftPhrases({"合并\thb\t3\n", "导入\tdr\t3\n"}, 0).bytes;
    const struct {
        const char* name;
        QString file;
        QByteArray bytes;
        SourceFormat format;
        std::function<void(MergeReview&)> review;
        const char16_t* problem;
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
             EXPECT_EQ(review.rows()[0].status, ReviewStatus::Unsupported);
             EXPECT_EQ(review.rows()[0].code, u"2day"_s);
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
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    sources << fifo;
    if (QFileInfo::exists(u"/dev/zero"_s))
        sources << u"/dev/zero"_s;
#endif
    const QString huge = dir.path(u"huge.txt"_s);
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(kSourceFileLimit + 1));
    file.close();
    sources << huge;
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        dialogs->messages.clear();
        dialogs->openFileAnswers.push_back(source);
        window->merge_import();
        EXPECT_EQ(dialogs->mergeReviews, 0);
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].kind, MessageKind::Error);
        EXPECT_TRUE(dialogs->messages[0].text.contains(u"不是普通文件"_s) ||
                    dialogs->messages[0].text.contains(u"超过了合并导入能读的 64.0 MB"_s))
            << dialogs->messages[0].text.toStdString();
    }
    EXPECT_EQ(window->phrase_lines().size(), 2);
}

TEST_F(MergeTest, RefusesTheOpenFileAndFilesItCannotRead)
{
    startWith(kTable);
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
    startWith(
        QByteArrayLiteral("乙\tab\t1\r\n甲\tab\t5\r\n第一行\u2029\u3000\u3000第二行\tdy\t3\r\n"));
    const QString target = dir.path(u"export.txt"_s);
    dialogs->saveFileAnswers.push_back(target);
    window->export_phrases();
    EXPECT_EQ(TempDir::read(target),
              QByteArray("ab,1=甲\nab,2=乙\ndy,1=\"第一行\\n\u3000\u3000第二行\"\n"));
    EXPECT_EQ(notice(), u"已导出 3 条短语到 %1"_s.arg(target));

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
        const char16_t* file;
        const char* startsWith;
        qsizetype written;
        const char16_t* leftOut;
    } cases[] = {
        {u"phrases.dat", "mschxudp", 2, u"dy「第一行↵\u3000\u3000第二行」：多行短语"},
        {u"replacements.plist", "<?xml", 3, nullptr},
    };
    for (const auto& c : cases) {
        const QString target = dir.path(QString::fromUtf16(c.file));
        SCOPED_TRACE(target.toStdString());
        dialogs->messages.clear();
        dialogs->saveFileAnswers.push_back(target);
        window->export_phrases();
        EXPECT_TRUE(TempDir::read(target).startsWith(c.startsWith));
        EXPECT_EQ(notice(), u"已导出 %1 条短语到 %2"_s.arg(c.written).arg(target));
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
    QCoreApplication::processEvents();
    EXPECT_TRUE(standard->isVisibleTo(window.get()));
    EXPECT_EQ(standard->text(), u"标准码：khyy"_s);
    standard->click();
    expectEditor(u"中文"_s, u"khyy"_s, u"3"_s);
    // Four characters and more: the first key of the first three and of the last.
    textBox()->setPlainText(u"你好世界中"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(standard->text(), u"标准码：wvak"_s);
    // A character the table lacks: no standard code.
    textBox()->setPlainText(u"中x"_s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(standard->isVisibleTo(window.get()));
}

// The real review dialog, offscreen: the rows, ticking and editing through the model, the
// summary, and 取消 of a long read.
TEST_F(MergeTest, ReviewDialogShowsTicksAndEditsTheRows)
{
    startWith(kTable);
    ReviewRules rules;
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
    EXPECT_TRUE(model->setData(model->index(2, MergeReviewModel::CodeColumn), u"KHlg"_s));
    EXPECT_EQ(model->index(1, MergeReviewModel::StatusColumn).data(Qt::CheckStateRole),
              QVariant(Qt::Checked));
    EXPECT_TRUE(model->index(2, MergeReviewModel::NoteColumn)
                    .data()
                    .toString()
                    .contains(u"输入码含有 a–z 以外的字符"_s));
    EXPECT_FALSE(model->setData(model->index(0, MergeReviewModel::WeightColumn), u"1\t2"_s));
    model->setData(model->index(0, MergeReviewModel::StatusColumn), Qt::Unchecked,
                   Qt::CheckStateRole);
    EXPECT_TRUE(summary->text().contains(u"已勾选 2 条"_s)) << summary->text().toStdString();
}

// The window's thread only shows the review: the source is read and every row coded on
// another thread, and a phrase of a million characters shows its beginning in its cell.
TEST_F(MergeTest, ReadsOffTheWindowsThreadAndShortensHugeCells)
{
    startWith(kTable);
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
    EXPECT_LT(shown.size(), MergeReviewModel::kCellLimit + 40);
    EXPECT_LT(cell.data(Qt::ToolTipRole).toString().size(), MergeReviewModel::kToolTipLimit + 80);
    EXPECT_EQ(cell.data(Qt::EditRole).toString(), huge);
}

TEST_F(MergeTest, LongReadShowsProgressAndCanBeCancelled)
{
    startWith(kTable);
    QByteArray words;
    for (int i = 0; i < 400000; ++i)
        words += "中文世界\n";
    MergeSession session(dir.path(u"long.txt"_s), words, window->phrase_lines(), ReviewRules());
    MergeDialog dialog(session);
    dialog.show();
    auto* progress = dialog.findChild<QProgressBar*>(u"merge_progress"_s);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return progress->isVisible() || session.isComplete(); }, 20000));
    if (session.isComplete())
        GTEST_SKIP() << "the machine read 400,000 lines before the progress bar was due";
    QTest::mouseClick(dialog.findChild<QPushButton*>(u"merge_stop_button"_s), Qt::LeftButton);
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
    EXPECT_TRUE(dialog.findChild<QPushButton*>(u"merge_add_button"_s)->isEnabled());

    QString body;
    const QString one = replacement(u"abcd"_s, u"一个相当长的替换短语，让文件更快地变大一些"_s);
    body.reserve(50 * 1024 * 1024);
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
    EXPECT_FALSE(large.isComplete());
    EXPECT_FALSE(longRead.findChild<QPushButton*>(u"merge_add_button"_s)->isEnabled());
    EXPECT_EQ(window->phrase_lines().size(), 2);
}

} // namespace
} // namespace tovalune::testing
