#pragma once
// The owner of one Win32 kernel handle: closed when it goes out of scope (error paths), or by
// close(), which reports a failed close. Beside it, the last Win32 error as an Error, and the loop
// that writes a whole buffer to a file handle.

#include <windows.h>

#include <string_view>
#include <system_error>

#include "core/error.h"

namespace tavrin {

inline Error last_win32_error() {
    return Error::os(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

class Win32Handle {
public:
    explicit Win32Handle(HANDLE h) : h_(h == nullptr ? INVALID_HANDLE_VALUE : h) {}
    Win32Handle(const Win32Handle&) = delete;
    Win32Handle& operator=(const Win32Handle&) = delete;
    Win32Handle(Win32Handle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
    ~Win32Handle() {
        if (valid()) CloseHandle(h_);
    }
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    Result<void> close() {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        if (!CloseHandle(h)) return fail(last_win32_error());
        return {};
    }

private:
    HANDLE h_;
};

// All of bytes, in pieces WriteFile accepts; the first failing write's error.
inline Result<void> write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return fail(last_win32_error());
        bytes.remove_prefix(written);
    }
    return {};
}

}  // namespace tavrin
