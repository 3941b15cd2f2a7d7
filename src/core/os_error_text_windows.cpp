#include "core/os_error_text.h"

#include <windows.h>

#include <string_view>

#include "core/releaser.h"
#include "core/wide_text_windows.h"

namespace tavrin {
namespace {

void free_local(wchar_t* text) { LocalFree(text); }

bool is_space(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\u3000'; }

// Windows' texts end in a full stop and a line end, and a few run over several lines: one line,
// without the closing stop (the number follows it), as the C++ library words its own.
std::wstring one_line(std::wstring_view text) {
    std::wstring line;
    bool pending_space = false;
    for (wchar_t c : text) {
        if (is_space(c)) {
            pending_space = !line.empty();
            continue;
        }
        if (pending_space) line += L' ';
        pending_space = false;
        line += c;
    }
    if (!line.empty() && (line.back() == L'.' || line.back() == L'\u3002')) line.pop_back();
    return line;
}

std::string windows_error_text(DWORD code) {
    wchar_t* text = nullptr;
    // Language 0: the user's language first, then the system's, then English.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    Owned<wchar_t, free_local> owned(text);
    if (length == 0 || text == nullptr) return "unknown error";
    const std::string line = utf8_from_wide(one_line(std::wstring_view(text, length)));
    return line.empty() ? "unknown error" : line;
}

}  // namespace

std::string os_error_text(const std::error_code& ec) {
    if (ec.category() == std::system_category()) return windows_error_text(static_cast<DWORD>(ec.value()));
    return ec.message();
}

}  // namespace tavrin
