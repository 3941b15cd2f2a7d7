// Replacing a file's contents with Win32 calls.
#include "core/replaced_file.h"
#include "core/handle_windows.h"

namespace tavrin {

Result<void> write_replacing_file(const std::filesystem::path& path, std::string_view bytes) {
    Win32Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return fail(last_win32_error());
    TRY_VOID(write_all(file.get(), bytes));
    return file.close();
}

}  // namespace tavrin
