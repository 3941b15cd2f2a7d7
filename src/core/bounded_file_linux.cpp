// Bounded whole-file reading with POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/bounded_file.h"
#include "core/descriptor_linux.h"

namespace tavrin {
namespace {

// Opens a regular file of at most limit.max_bytes bytes; `info` is its status.
Result<PosixDescriptor> open_bounded(const std::filesystem::path& path, const ReadLimit& limit, struct stat& info) {
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting for one.
    PosixDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return fail(Error::os(errno));
    if (::fstat(file.get(), &info) != 0) return fail(Error::os(errno));
    if (S_ISDIR(info.st_mode)) return fail(Error::os(EISDIR));
    if (!S_ISREG(info.st_mode)) return fail_code(std::string(limit.not_regular_code));
    if (static_cast<std::uintmax_t>(info.st_size) > limit.max_bytes)
        return fail_code(std::string(limit.too_large_code));
    return file;
}

// Reads into `buffer`, which has room for limit.max_bytes + 1 bytes: the file may grow while it
// is read, and one byte more than the limit is enough to tell. The number of bytes read.
Result<std::size_t> read_within(int file, const ReadLimit& limit, char* buffer) {
    const std::size_t room = limit.max_bytes + 1;
    std::size_t filled = 0;
    while (filled < room) {
        ssize_t n = ::read(file, buffer + filled, room - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(Error::os(errno));
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled > limit.max_bytes) return fail_code(std::string(limit.too_large_code));
    return filled;
}

}  // namespace

Result<std::string> read_bounded_file(const std::filesystem::path& path, const ReadLimit& limit) {
    struct stat info {};
    const PosixDescriptor file = TRY(open_bounded(path, limit, info));
    std::string bytes(limit.max_bytes + 1, '\0');
    bytes.resize(TRY(read_within(file.get(), limit, bytes.data())));
    return bytes;
}

Result<SecretBytes> read_bounded_secret_file(const std::filesystem::path& path, const ReadLimit& limit,
                                             std::string_view open_to_others_code) {
    struct stat info {};
    const PosixDescriptor file = TRY(open_bounded(path, limit, info));
    // The mode of the file that was opened, not of whatever the name points to by now.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) return fail_code(std::string(open_to_others_code));
    SecretBytes bytes(limit.max_bytes + 1);
    bytes.shrink_to(TRY(read_within(file.get(), limit, bytes.data())));
    return bytes;
}

}  // namespace tavrin
