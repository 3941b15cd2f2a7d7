// Bounded whole-file reading with Win32 calls.
#include "core/bounded_file.h"
#include "core/handle_windows.h"

namespace tavrin {

Result<std::string> read_bounded_file(const std::filesystem::path& path, const ReadLimit& limit) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open (access denied), as with any
    // reader on Windows. Only a disk file counts as regular: not a console, pipe or device (NUL, COM1).
    Win32Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return fail(last_win32_error());
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return fail_code(std::string(limit.not_regular_code));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return fail(last_win32_error());
    if (static_cast<unsigned long long>(size.QuadPart) > limit.max_bytes)
        return fail_code(std::string(limit.too_large_code));

    // The file may grow while it is read: one byte more than the limit is enough to tell.
    std::string bytes(limit.max_bytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const std::size_t want = bytes.size() - filled;
        DWORD n = 0;
        if (!ReadFile(file.get(), bytes.data() + filled, want > (1u << 30) ? (1u << 30) : static_cast<DWORD>(want), &n,
                      nullptr))
            return fail(last_win32_error());
        if (n == 0) break;
        filled += n;
    }
    if (filled > limit.max_bytes) return fail_code(std::string(limit.too_large_code));
    bytes.resize(filled);
    return bytes;
}

}  // namespace tavrin
