// Every kind of bad input a user can hand the program: the message it gets, that the
// program keeps running, and that no file is written that should not be.

#include "window_fixture.h"

#include <QRadioButton>

using namespace tovalune::testing;
using tovalune::MessageKind;

namespace {

QByteArray repeatedLines(qsizetype targetBytes)
{
    QByteArray bytes = kHeader;
    // The spare 128 bytes cover the last line's overshoot, so the loop never has to regrow and
    // copy a 100 MB buffer. An int index is wide enough for a line length that stays below 50
    // bytes.
    bytes.reserve(targetBytes + 128);
    for (int i = 0; bytes.size() < targetBytes; ++i)
        bytes += "短语条目" + QByteArray::number(i) + "\tcode" + QByteArray::number(i) + "\t3\r\n";
    return bytes;
}

class BadInputTest : public WindowTest {
protected:
    // Starts with a small table loaded, so that a failed import has something to keep.
    void startWithTable()
    {
        // The file has to exist before start(), which loads it. The expected phrase ends in \n
        // although the file has \r\n, because line ends are normalised in memory.
        writePhraseFile(QStringLiteral("custom_phrase.txt"), "原有\tyy\t3\r\n");
        start();
        ASSERT_EQ(phrases(), (std::vector<std::string>{"原有\tyy\t3\n"}));
    }
};

} // namespace

TEST_F(BadInputTest, PhraseFiles)
{
    struct Case {
        const char* name;
        std::function<QString(const TempDir&)> make; // returns the path to import
        bool fails;
        // A value of -1 means the import must succeed but its entry count is not checked. Failing
        // cases put 0 here, and it is never read.
        qsizetype entries;       // when it does not fail
        // An empty string is contained in every text, so it checks nothing beyond the fixed prefix
        // of the error box.
        const char* messagePart; // in the error box when it fails
    };
    const Case cases[] = {
        {"not UTF-8",
         [](const TempDir& d) {
             return d.write(QStringLiteral("a.txt"), kHeader + "好\t1\t3\r\n坏\xc3\x28\t2\t3\r\n");
         },
         true, 0, "第 7 行"},
        {"invalid bytes at the very end",
         [](const TempDir& d) {
             return d.write(QStringLiteral("b.txt"), kHeader + "好\t1\t3\r\n\xe5\xa5");
         },
         true, 0, "第 7 行"},
        {"UTF-16 with a byte-order mark",
         [](const TempDir& d) {
             // The explicit length is needed because the text contains NUL bytes; without it the
             // array would stop after "#".
             return d.write(QStringLiteral("c.txt"), QByteArray("\xff\xfe#\0 \0R\0i\0m\0e\0", 14));
         },
         true, 0, "UTF-8"},
        {"a directory",
         [](const TempDir& d) {
             QDir().mkpath(d.path(QStringLiteral("d.txt")));
             return d.path(QStringLiteral("d.txt"));
         },
         true, 0, "文件夹"},
        {"a missing file", [](const TempDir& d) { return d.path(QStringLiteral("missing.txt")); },
         true, 0, ""},
        {"empty", [](const TempDir& d) { return d.write(QStringLiteral("e.txt"), {}); }, false, 0,
         ""},
        {"header only", [](const TempDir& d) { return d.write(QStringLiteral("f.txt"), kHeader); },
         false, 0, ""},
        {"100 MB",
         [](const TempDir& d) {
             return d.write(QStringLiteral("g.txt"), repeatedLines(100 << 20));
         },
         false, -1, ""},
        {"a single 10 MB line",
         [](const TempDir& d) {
             // The line has no line end after its weight and must still count as one entry.
             return d.write(QStringLiteral("h.txt"),
                            kHeader + QByteArray(10 << 20, 'x') + "\tlong\t3");
         },
         false, 1, ""},
        {"NUL bytes",
         [](const TempDir& d) {
             // Length 11 carries the bytes past the embedded NUL. The NUL does not split or drop
             // the entry.
             return d.write(QStringLiteral("i.txt"), kHeader + QByteArray("a\0b\tnul\t3\r\n", 11));
         },
         false, 1, ""},
        {"CR-only line ends",
         [](const TempDir& d) {
             // Five "#" lines take the place of the header. The two entries are found only if a
             // bare \r ends a line; otherwise the whole file would be one line.
             return d.write(QStringLiteral("j.txt"), "#\r#\r#\r#\r#\ra\t1\t3\rb\t2\t3\r");
         },
         false, 2, ""},
        {"only blank lines",
         [](const TempDir& d) {
             return d.write(QStringLiteral("k.txt"), kHeader + "\r\n\r\n \r\n\r\n");
         },
         false, 2, ""},
    };
    startWithTable();
    // Taken after start(), so the comparison in the loop covers only what the imports do.
    const QByteArray startupBytes = TempDir::read(dir.path(QStringLiteral("custom_phrase.txt")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->clear_editor();
        // Each case starts from the small table.
        dialogs->openFileAnswers = {dir.path(QStringLiteral("custom_phrase.txt"))};
        window->import_phrases();
        // Drops the box from loading the small table, so the count below covers only the import
        // under test.
        dialogs->messages.clear();

        const QString path = c.make(dir);
        const QByteArray before = TempDir::read(path);
        dialogs->openFileAnswers = {path};
        window->import_phrases();
        // The front() below needs one message, so this is an ASSERT; a failure here ends the whole
        // test, including the remaining cases.
        ASSERT_EQ(dialogs->messages.size(), 1u);
        const auto& message = dialogs->messages.front();
        if (c.fails) {
            EXPECT_EQ(message.kind, MessageKind::Error);
            EXPECT_TRUE(message.text.startsWith(QStringLiteral("导入文件时出错：")));
            EXPECT_TRUE(message.text.contains(QString::fromUtf8(c.messagePart)))
                << message.text.toStdString();
            // A failed import must leave both the earlier table and the current path alone. A path
            // that moved without its table would send the next save to the wrong file.
            EXPECT_EQ(phrases(), (std::vector<std::string>{"原有\tyy\t3\n"}));
            EXPECT_EQ(window->current_file_path(), dir.path(QStringLiteral("custom_phrase.txt")));
        } else {
            EXPECT_EQ(message.text, QStringLiteral("短语导入成功！"));
            if (c.entries >= 0) {
                EXPECT_EQ(window->phrase_lines().size(), c.entries);
            }
            EXPECT_EQ(window->current_file_path(), path);
        }
        // Reading never writes.
        EXPECT_EQ(TempDir::read(path), before);
        EXPECT_EQ(TempDir::read(dir.path(QStringLiteral("custom_phrase.txt"))), startupBytes);
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(BadInputTest, WubiTables)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        // Null means the table must load without any box.
        const char* warning;
    };
    // The check on standard output compares c.warning with this pointer, not the characters, so
    // cases must use the variable and not repeat the literal.
    const char* notLoaded = "未加载五笔码表件，自识别功能可能无法正常工作。";
    const char* empty = "五笔码表为空，请检查文件格式！";
    // The bytes are captured by value because the file is written later, when the case runs. QFile
    // closes at the end of the inner lambda, so the data is on disk before the window reads it.
    const auto writeTo = [](QByteArray bytes) {
        return [bytes](const QString& path) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
    };
    // Input that cannot be read or decoded gives notLoaded; input that reads well but holds no
    // entry gives empty. One bad byte rejects the whole table: in the first case the valid 中 line
    // before \xff must not survive.
    const Case cases[] = {
        {"not UTF-8", writeTo("中\tk\n\xff\tz\n"), notLoaded},
        {"invalid bytes at the very end", writeTo("中\tk\n\xe4"), notLoaded},
        {"UTF-16 with a byte-order mark", writeTo(QByteArray("\xff\xfe-N\t\0k\0", 8)), notLoaded},
        {"a directory", [](const QString& path) { QDir().mkpath(path); }, notLoaded},
        {"missing", [](const QString&) {}, notLoaded},
        {"empty", writeTo({}), empty},
        {"comments only", writeTo("# Rime dictionary\n---\nname: wubi86\n...\n"), empty},
        {"NUL bytes in every line", writeTo(QByteArray("中\0\tk\n", 6)), empty},
        {"only blank lines", writeTo("\n\r\n \n"), empty},
        {"CR-only line ends load", writeTo("中\tk\r文\ty\r"), nullptr},
        {"a single 10 MB line", writeTo("中\t" + QByteArray(10 << 20, 'k') + "\n"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        const QString path = dir.path(QStringLiteral("wubi86.txt"));
        // The previous case may have left a file or a directory under this name. Each call removes
        // one kind, and without both the "missing" case would find the directory left by the case
        // before it.
        QFile::remove(path);
        QDir(path).removeRecursively();
        c.make(path);
        // An empty file stands in for "missing" only until start() writes the default.
        auto fake = std::make_unique<FakeDialogs>();
        // The raw pointer is taken before ownership moves into the window. It is usable only while
        // that window lives, so window.reset() above also ends the previous one.
        dialogs = fake.get();
        ::testing::internal::CaptureStdout();
        // The table is loaded during construction, so the output capture has to be running
        // already.
        window = std::make_unique<tovalune::WinGUI>(std::move(fake), environment());
        const QString out = QString::fromStdString(::testing::internal::GetCapturedStdout());
        if (!c.warning) {
            EXPECT_TRUE(dialogs->messages.empty());
            EXPECT_FALSE(window->wubi_table().isEmpty());
            continue;
        }
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].text, QString::fromUtf8(c.warning));
        // Compares two booleans, so the failure line must come first in the output for notLoaded
        // and must not do so for an empty table.
        EXPECT_EQ(out.startsWith(QStringLiteral("加载五笔码表失败: ")), c.warning == notLoaded)
            << out.toStdString();
        EXPECT_TRUE(window->wubi_table().isEmpty());
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(BadInputTest, SettingsFiles)
{
    const QString phraseDir = dir.path(QStringLiteral("用户 短语"));
    QDir().mkpath(phraseDir);
    const QString chinesePath = phraseDir + QStringLiteral("/我的 短语.txt");
    writePhraseFile(QStringLiteral("用户 短语/我的 短语.txt"), "甲\ta\t3\r\n");
    QDir().mkpath(dir.path(QStringLiteral("a folder")));

    struct Case {
        const char* name;
        QByteArray config;
        bool unreadable; // both start-up read failures on standard output
        // A value of the wrong type falls back to 1, even 2.0 or a number too large for an
        // integer. A proper integer is kept without a range check, so -2 stays -2.
        int mode;
        QString startupFile; // empty: the default phrase file
        bool startupError;   // the auto-load's error box
    };
    // The brackets balance, so the text is well-formed JSON and only its depth can make it
    // unreadable.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const Case cases[] = {
        {"empty", "", true, 1, {}, false},
        {"not JSON", "last_file = x", true, 1, {}, false},
        {"an array", "[\"last_file\"]", true, 1, {}, false},
        {"deeply nested", "{\"x\": " + deep + "}", true, 1, {}, false},
        {"byte-order mark", "\xef\xbb\xbf{}", true, 1, {}, false},
        {"10 MB string value",
         "{\"note\": \"" + QByteArray(10 << 20, 'n') + "\", \"format_mode\": 3}",
         false,
         3,
         {},
         false},
        {"format_mode as text", "{\"format_mode\": \"3\"}", false, 1, {}, false},
        {"format_mode a float", "{\"format_mode\": 2.0}", false, 1, {}, false},
        {"format_mode null", "{\"format_mode\": null}", false, 1, {}, false},
        {"format_mode huge",
         "{\"format_mode\": 123456789012345678901234567890}",
         false,
         1,
         {},
         false},
        {"format_mode negative", "{\"format_mode\": -2}", false, -2, {}, false},
        {"last_file a number", "{\"last_file\": 12}", false, 1, {}, false},
        {"last_file empty", "{\"last_file\": \"\"}", false, 1, {}, false},
        {"last_file a directory",
         "{\"last_file\": \"" + dir.path(QStringLiteral("a folder")).toUtf8() + "\"}", false, 1,
         dir.path(QStringLiteral("a folder")), true},
        {"last_file with Chinese and spaces", "{\"last_file\": \"" + chinesePath.toUtf8() + "\"}",
         false, 1, chinesePath, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        const QString config = dir.write(QStringLiteral("config.json"), c.config);
        ::testing::internal::CaptureStdout();
        start();
        QString out = QString::fromStdString(::testing::internal::GetCapturedStdout());
        EXPECT_EQ(out.contains(QStringLiteral("读取配置文件失败: ")), c.unreadable)
            << out.toStdString();
        EXPECT_EQ(out.contains(QStringLiteral("加载格式化方案失败: ")), c.unreadable);
        EXPECT_EQ(window->format_mode(), c.mode);
        // A last_file that is empty or not a string falls back to the default phrase file. A
        // directory does not: the title still names it, next to the error box.
        const QString startupFile =
            c.startupFile.isEmpty() ? dir.path(QStringLiteral("custom_phrase.txt")) : c.startupFile;
        EXPECT_EQ(window->windowTitle(),
                  QStringLiteral("Tovalune - %1").arg(shownPath(startupFile)));
        EXPECT_EQ(dialogs->messages.size(), c.startupError ? 1u : 0u);
        EXPECT_TRUE(window->isVisible());

        // Choosing a format mode rewrites a readable file and never an unreadable one.
        ::testing::internal::CaptureStdout();
        // No case starts in mode 2, so this click always changes the mode.
        QTest::mouseClick(widget<QRadioButton>("rb_format2"), Qt::LeftButton);
        out = QString::fromStdString(::testing::internal::GetCapturedStdout());
        EXPECT_EQ(window->format_mode(), 2);
        EXPECT_EQ(out.contains(QStringLiteral("保存格式化方案失败: ")), c.unreadable);
        if (c.unreadable) {
            // The new mode applies in the window although the file stays byte for byte as it was,
            // so a damaged file is not replaced by one holding only the mode.
            EXPECT_EQ(TempDir::read(config), c.config);
        } else {
            EXPECT_TRUE(TempDir::read(config).contains("\"format_mode\": 2"));
        }
    }
}

// Runs import, edit and save on each name, since a path can survive reading and still be mangled
// when it is written or shown in the title.
TEST_F(BadInputTest, PhraseFilePathsWithChineseSpacesAndALeadingDash)
{
    start();
    for (const QString& name : {QStringLiteral("我的 短语 表.txt"), QStringLiteral("-rf.txt"),
                                QStringLiteral("--help .txt")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = writePhraseFile(name, "词\tci\t3\r\n");
        dialogs->openFileAnswers = {path};
        window->import_phrases();
        EXPECT_EQ(window->current_file_path(), path);
        textBox()->setPlainText(QStringLiteral("新词"));
        codeBox()->setText(QStringLiteral("xc"));
        window->confirm_edit();
        // No row is being edited, so confirming appends the entry, with weight 3 though none was
        // typed, and saves to the imported path. Only this file's own entry comes before it, which
        // shows that each import replaces the previous table.
        EXPECT_EQ(TempDir::read(path), kHeader + "词\tci\t3\r\n新词\txc\t3\r\n");
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Tovalune - %1").arg(shownPath(path)));
    }
}
