#include "base/console_text.h"

#include <QByteArray>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tovalune::console {

namespace {

#ifdef Q_OS_WIN
// The console behind `stream`, or null when the stream goes to a file, a pipe or
// nowhere (a GUI program started without a console).
HANDLE consoleOf(std::FILE* stream)
{
    DWORD which = 0;
    if (stream == stdout)
        which = STD_OUTPUT_HANDLE;
    else if (stream == stderr)
        which = STD_ERROR_HANDLE;
    else
        return nullptr;
    HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}
#endif

} // namespace

void write(std::FILE* stream, const QString& text)
{
#ifdef Q_OS_WIN
    if (HANDLE console = consoleOf(stream)) {
        // Whatever the C library still buffers comes first.
        std::fflush(stream);
        DWORD written = 0;
        ::WriteConsoleW(console, reinterpret_cast<const wchar_t*>(text.utf16()),
                        static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
#endif
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<std::size_t>(utf8.size()), stream);
    std::fflush(stream);
}

} // namespace tovalune::console
