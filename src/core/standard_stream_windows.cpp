#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/standard_stream.h"
#include "core/wide_text_windows.h"

namespace tavrin {
namespace {

// The stream's handle when it is a console (GetConsoleMode succeeds only on one), or nothing.
HANDLE console_of(std::FILE* file) {
    const int fd = _fileno(file);
    if (fd < 0) return nullptr;
    // The C runtime gives a descriptor's handle back as an integer; this cast is its documented use.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));  // NOLINT(performance-no-int-to-ptr)
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
    return handle;
}

std::error_code last_error() { return {static_cast<int>(GetLastError()), std::system_category()}; }

// Ill-formed UTF-8 shows as U+FFFD; the program's own texts are well formed.
std::error_code write_console(HANDLE console, std::string_view text) {
    const std::wstring wide = wide_from_utf8(text);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(rest.size(), MAXDWORD));
        DWORD written = 0;
        if (!WriteConsoleW(console, rest.data(), asked, &written, nullptr)) return last_error();
        if (written == 0) return {ERROR_WRITE_FAULT, std::system_category()};
        rest.remove_prefix(written);
    }
    return {};
}

}  // namespace

std::error_code write_standard_stream(StandardStream stream, std::string_view text) {
    std::FILE* file = stream == StandardStream::Output ? stdout : stderr;
    if (HANDLE console = console_of(file)) return write_console(console, text);
    errno = 0;
    _doserrno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool flushed = std::fflush(file) == 0;
    if (written && flushed) return {};
    // The C runtime keeps the Windows error of the write that failed beside its own errno: the
    // number every other error on Windows carries.
    if (_doserrno != 0) return {static_cast<int>(_doserrno), std::system_category()};
    return {errno == 0 ? EIO : errno, std::generic_category()};
}

}  // namespace tavrin
