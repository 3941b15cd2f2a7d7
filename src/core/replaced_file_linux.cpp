// Replacing a file's contents with POSIX calls.
#include <fcntl.h>

#include <cerrno>

#include "core/descriptor_linux.h"
#include "core/replaced_file.h"

namespace tavrin {

Result<void> write_replacing_file(const std::filesystem::path& path, std::string_view bytes) {
    // O_TRUNC empties an existing file at open, before anything is written; mode 0644, less the
    // umask, applies only to a newly created file.
    PosixDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.valid()) return fail(Error::os(errno));
    TRY_VOID(write_all(file.get(), bytes));
    return file.close();
}

}  // namespace tavrin
