// Creating the store's folders, and looking for absent names, with Win32 calls.
#include "core/handle_windows.h"
#include "introductions/local_files.h"
#include "introductions/local_store.h"

namespace tavrin {

bool is_absent(const std::filesystem::path& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

namespace {

Error windows_error(DWORD code) { return Error::os(std::error_code(static_cast<int>(code), std::system_category())); }

bool is_folder(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// One folder, its parents first when they are missing. Win32 calls rather than std::filesystem,
// whose errors here would be the C runtime's numbers: every error is Windows' own. A name taken
// by a file is ERROR_DIRECTORY ("the directory name is invalid").
Result<void> create_folder(const std::filesystem::path& dir) {
    if (CreateDirectoryW(dir.c_str(), nullptr)) return {};
    DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND && !dir.parent_path().empty() && dir.parent_path() != dir) {
        TRY_VOID(create_folder(dir.parent_path()));
        if (CreateDirectoryW(dir.c_str(), nullptr)) return {};
        error = GetLastError();
    }
    // A drive's root, or a folder another process made meanwhile.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
        if (is_folder(dir)) return {};
        if (error == ERROR_ALREADY_EXISTS) return fail(windows_error(ERROR_DIRECTORY));
    }
    return fail(windows_error(error));
}

}  // namespace

Result<void> create_directories(const std::filesystem::path& dir) { return create_folder(dir); }

}  // namespace tavrin
