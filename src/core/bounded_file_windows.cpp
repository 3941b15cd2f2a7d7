// Bounded whole-file reading with Win32 calls.
#include "core/bounded_file.h"
#include "core/handle_windows.h"

namespace tavrin {
namespace {

// Opens a disk file of at most limit.max_bytes bytes.
Result<void> open_bounded(Win32Handle& file, const ReadLimit& limit) {
    if (!file.valid()) return fail(last_win32_error());
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return fail_code(std::string(limit.not_regular_code));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return fail(last_win32_error());
    if (static_cast<unsigned long long>(size.QuadPart) > limit.max_bytes)
        return fail_code(std::string(limit.too_large_code));
    return {};
}

// Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open (access denied), as with any
// reader on Windows. Only a disk file counts as regular: not a console, pipe or device (NUL, COM1).
HANDLE open_for_reading(const std::filesystem::path& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads into `buffer`, which has room for limit.max_bytes + 1 bytes: the file may grow while it
// is read, and one byte more than the limit is enough to tell. The number of bytes read.
Result<std::size_t> read_within(HANDLE file, const ReadLimit& limit, char* buffer) {
    const std::size_t room = limit.max_bytes + 1;
    std::size_t filled = 0;
    while (filled < room) {
        const std::size_t want = room - filled;
        DWORD n = 0;
        if (!ReadFile(file, buffer + filled, want > (1u << 30) ? (1u << 30) : static_cast<DWORD>(want), &n, nullptr))
            return fail(last_win32_error());
        if (n == 0) break;
        filled += n;
    }
    if (filled > limit.max_bytes) return fail_code(std::string(limit.too_large_code));
    return filled;
}

}  // namespace

Result<std::string> read_bounded_file(const std::filesystem::path& path, const ReadLimit& limit) {
    Win32Handle file(open_for_reading(path));
    TRY_VOID(open_bounded(file, limit));
    std::string bytes(limit.max_bytes + 1, '\0');
    bytes.resize(TRY(read_within(file.get(), limit, bytes.data())));
    return bytes;
}

Result<SecretBytes> read_bounded_secret_file(const std::filesystem::path& path, const ReadLimit& limit,
                                             std::string_view /*open_to_others_code*/) {
    Win32Handle file(open_for_reading(path));
    TRY_VOID(open_bounded(file, limit));
    SecretBytes bytes(limit.max_bytes + 1);
    bytes.shrink_to(TRY(read_within(file.get(), limit, bytes.data())));
    return bytes;
}

}  // namespace tavrin
