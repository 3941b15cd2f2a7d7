#include "call/console_input.h"

#include <io.h>
#include <windows.h>

#include <iterator>

#include "core/wide_text_windows.h"

namespace tavrin {

std::optional<Result<std::string>> read_console_line(std::FILE* input, std::size_t longest) {
    const int fd = _fileno(input);
    if (fd < 0) return std::nullopt;
    // The C runtime gives a descriptor's handle back as an integer; this cast is its documented use.
    const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(fd));  // NOLINT(performance-no-int-to-ptr)
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return std::nullopt;

    // In line mode each read returns what the line holds so far, up to the buffer's size: read until
    // its line feed. A surrogate pair split between two reads is joined before conversion.
    std::wstring line;
    wchar_t buffer[512];
    while (true) {
        DWORD n = 0;
        if (!ReadConsoleW(console, buffer, static_cast<DWORD>(std::size(buffer)), &n, nullptr)) {
            const DWORD error = GetLastError();
            return fail(Error::os(std::error_code(static_cast<int>(error), std::system_category())));
        }
        if (n == 0) break;  // end of input
        line.append(buffer, n);
        // Each UTF-16 unit is at least one byte of UTF-8: the bound holds before converting.
        if (line.size() > longest) return fail_code("PATH_LINE_TOO_LONG");
        if (line.back() == L'\n') break;
    }
    // Ctrl+Z at the start of a line is the console's end of input, as the C runtime reads it.
    if (!line.empty() && line.front() == L'\x1a') line.clear();
    std::string text = utf8_from_wide(line);
    if (text.size() > longest) return fail_code("PATH_LINE_TOO_LONG");
    return Result<std::string>(std::move(text));
}

}  // namespace tavrin
