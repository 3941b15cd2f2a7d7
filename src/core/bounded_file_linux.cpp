// Bounded whole-file reading with POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/bounded_file.h"
#include "core/descriptor_linux.h"

namespace tavrin {

Result<std::string> read_bounded_file(const std::filesystem::path& path, const ReadLimit& limit) {
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting for one.
    PosixDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return fail(Error::os(errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return fail(Error::os(errno));
    if (S_ISDIR(info.st_mode)) return fail(Error::os(EISDIR));
    if (!S_ISREG(info.st_mode)) return fail_code(std::string(limit.not_regular_code));
    if (static_cast<std::uintmax_t>(info.st_size) > limit.max_bytes)
        return fail_code(std::string(limit.too_large_code));

    // The file may grow while it is read: one byte more than the limit is enough to tell.
    std::string bytes(limit.max_bytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t n = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(Error::os(errno));
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled > limit.max_bytes) return fail_code(std::string(limit.too_large_code));
    bytes.resize(filled);
    return bytes;
}

}  // namespace tavrin
