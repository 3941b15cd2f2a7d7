// Creating the store's files and folders, and looking for absent names, with POSIX calls.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/descriptor_linux.h"
#include "introductions/local_files.h"
#include "introductions/local_store.h"

namespace tavrin {
namespace {

Result<void> fsync_directory(const std::filesystem::path& dir) {
    PosixDescriptor d(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!d.valid()) return fail(Error::os(errno));
    if (::fsync(d.get()) != 0) return fail(Error::os(errno));
    return d.close();
}

}  // namespace

Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    PosixDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.valid()) return fail(Error::os(errno));
    TRY_VOID(write_all(file.get(), bytes));
    if (::fsync(file.get()) != 0) return fail(Error::os(errno));
    TRY_VOID(file.close());
    return fsync_directory(path.parent_path());
}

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
