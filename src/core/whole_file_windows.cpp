// Writing a whole file with Win32 calls.
#include <atomic>
#include <system_error>

#include "core/handle_windows.h"
#include "core/whole_file.h"

namespace tavrin {
namespace {

// Tries before giving up on finding a free temporary name (a name is taken only by a file that a
// crashed run left behind, or by someone else's doing).
constexpr int kNameAttempts = 100;

// Unique among the processes running: this process's id and a count of its own temporary files.
std::uint64_t next_tag() {
    static std::atomic<std::uint32_t> count{0};
    return (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) | count.fetch_add(1);
}

Error windows_error(DWORD code) { return Error::os(std::error_code(static_cast<int>(code), std::system_category())); }

// The temporary file, deleted when the object goes unless it was moved into place. Deleting it is
// the clean-up after an error that is being reported, so its own failure is not one.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!path_.empty()) DeleteFileW(path_.c_str());
    }
    const std::filesystem::path& path() const { return path_; }
    void release() { path_.clear(); }

private:
    std::filesystem::path path_;
};

struct CreatedTemporary {
    Win32Handle file;
    std::filesystem::path path;
};

// CREATE_NEW refuses any existing name; with FILE_FLAG_OPEN_REPARSE_POINT a link at the name is
// the name itself and is never followed.
Result<CreatedTemporary> create_temporary(const std::filesystem::path& path) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::filesystem::path name = temporary_sibling(path, next_tag());
        Win32Handle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (file.valid()) return CreatedTemporary{std::move(file), std::move(name)};
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS) return fail(windows_error(error));
    }
    return fail(windows_error(ERROR_FILE_EXISTS));
}

}  // namespace

Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes, ExistingName existing) {
    CreatedTemporary created = TRY(create_temporary(path));
    TemporaryFile temporary(std::move(created.path));
    // Declared after `temporary`, so closed before it is deleted: a file open without
    // FILE_SHARE_DELETE cannot be deleted.
    Win32Handle file(std::move(created.file));
    TRY_VOID(write_all(file.get(), bytes));
    if (!FlushFileBuffers(file.get())) return fail(last_win32_error());
    TRY_VOID(file.close());

    // A move within one folder is a rename: the name is replaced, never opened, and with
    // MOVEFILE_WRITE_THROUGH the call returns once the rename is on disk.
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (existing == ExistingName::Replace) flags |= MOVEFILE_REPLACE_EXISTING;
    if (!MoveFileExW(temporary.path().c_str(), path.c_str(), flags)) {
        const DWORD error = GetLastError();
        // A taken name is ERROR_ALREADY_EXISTS here; an exclusive create says ERROR_FILE_EXISTS,
        // which is what the store has always reported for it.
        if (error == ERROR_ALREADY_EXISTS) return fail(windows_error(ERROR_FILE_EXISTS));
        return fail(windows_error(error));
    }
    temporary.release();
    return {};
}

}  // namespace tavrin
