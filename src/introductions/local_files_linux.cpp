// Creating the store's folders, and looking for absent names, with POSIX calls.
#include "introductions/local_files.h"
#include "introductions/local_store.h"

namespace tavrin {

bool is_absent(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found;
}

Result<void> create_directories(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail(Error::os(ec));
    return {};
}

}  // namespace tavrin
