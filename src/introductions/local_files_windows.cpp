// Creating and reading the store's files with Win32 calls.
#include "core/win32_handle.h"
#include "introductions/local_files.h"

namespace tavrin {

// CREATE_NEW refuses any existing name; with FILE_FLAG_OPEN_REPARSE_POINT a link at the name is
// the name itself and is never followed. FlushFileBuffers puts the data on stable storage; NTFS
// journals the new directory entry.
Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    Win32Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return fail(last_win32_error());
    TRY_VOID(write_all(file.get(), bytes));
    if (!FlushFileBuffers(file.get())) return fail(last_win32_error());
    return file.close();
}

Result<std::string> read_whole_file(const std::filesystem::path& path, const ReadLimit& limit) {
    return read_bounded_file(path, limit);
}

}  // namespace tavrin
