#include "base/console_text.h"

#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tovalune::testing {
namespace {

using namespace Qt::StringLiterals;

// Text that no single-byte code page holds: CJK, a character outside the BMP, the
// paragraph separator of joined phrases, and the ideographic space.
const QString kMixed = u"设置保存在：C:\\users\\测试 用户\u3000𠀀\u2029end\n"_s;

TEST(ConsoleText, AFileGetsUtf8Bytes)
{
    const QString cases[] = {u"plain ASCII\n"_s, kMixed, QString()};
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        TempDir dir;
        const QString path = dir.path(u"out.txt"_s);
        // Binary mode: the bytes, not the C library's line-end translation, are checked.
        std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
        ASSERT_NE(file, nullptr);
        console::write(file, text);
        // Flushed by the write itself: the bytes are there before the file is closed.
        EXPECT_EQ(TempDir::read(path), text.toUtf8());
        std::fclose(file);
    }
}

#ifdef Q_OS_WIN
// A console whose code page cannot show Chinese still shows the text: the screen
// buffer holds the very characters written.
TEST(ConsoleText, AWindowsConsoleShowsTheTextWhateverItsCodePage)
{
    const HANDLE savedOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const bool hadConsole = ::GetConsoleWindow() != nullptr;
    if (hadConsole)
        ::FreeConsole();
    if (!::AllocConsole())
        GTEST_SKIP() << "no console can be created here";
    const HANDLE screen =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, screen);
    ::SetConsoleOutputCP(437);

    const QString text = u"设置保存在：C:\\users\\测试 用户 Größe"_s;
    console::write(stdout, text);

    std::wstring cells(200, L' ');
    DWORD read = 0;
    const BOOL readOk =
        ::ReadConsoleOutputCharacterW(screen, cells.data(), 200, COORD{0, 0}, &read);
    ::SetStdHandle(STD_OUTPUT_HANDLE, savedOutput);
    ::CloseHandle(screen);
    ::FreeConsole();
    if (hadConsole)
        ::AttachConsole(ATTACH_PARENT_PROCESS);
    ASSERT_TRUE(readOk);

    // A wide character may fill two cells, each reporting it.
    QString shown;
    for (const wchar_t cell : cells.substr(0, read)) {
        const QChar c(static_cast<char16_t>(cell));
        if (!(c.unicode() >= 0x3000 && !shown.isEmpty() && shown.back() == c))
            shown += c;
    }
    EXPECT_EQ(shown.trimmed(), text);
}
#endif

} // namespace
} // namespace tovalune::testing
