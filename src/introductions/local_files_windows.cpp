// Creating and reading the store's files with Win32 calls.
#include <windows.h>

#include <system_error>

#include "introductions/local_files.h"

namespace tavrin {
namespace {

Error last_error() { return Error::os(std::error_code(static_cast<int>(GetLastError()), std::system_category())); }

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) CloseHandle(h_);
    }
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    Result<void> close() {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        if (!CloseHandle(h)) return fail(last_error());
        return {};
    }

private:
    HANDLE h_;
};

}  // namespace

// CREATE_NEW refuses any existing name; with FILE_FLAG_OPEN_REPARSE_POINT a link at the name is
// the name itself and is never followed. NTFS journals the new directory entry.
Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return fail(last_error());
    while (!bytes.empty()) {
        DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr)) return fail(last_error());
        bytes.remove_prefix(written);
    }
    if (!FlushFileBuffers(file.get())) return fail(last_error());
    return file.close();
}

// Only a disk file is read (not a console, pipe or device), and never more than one byte beyond
// the limit.
Result<std::string> read_whole_file(const std::filesystem::path& path, const ReadLimit& limit) {
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return fail(last_error());
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return fail_code(std::string(limit.not_regular_code));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) return fail(last_error());
        if (n == 0) break;
        if (n > limit.max_bytes - bytes.size()) return fail_code(std::string(limit.too_large_code));
        bytes.append(buffer, n);
    }
    return bytes;
}

}  // namespace tavrin
