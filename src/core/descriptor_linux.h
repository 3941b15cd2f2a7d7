#pragma once
// The owner of one POSIX file descriptor: closed when it goes out of scope (error paths), or by
// close(), which reports a failed close (on some file systems that is where a write fails).
// Beside it, the loop that writes a whole buffer to a descriptor.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "core/error.h"

namespace tavrin {

class PosixDescriptor {
public:
    explicit PosixDescriptor(int fd) : fd_(fd) {}
    PosixDescriptor(const PosixDescriptor&) = delete;
    PosixDescriptor& operator=(const PosixDescriptor&) = delete;
    PosixDescriptor(PosixDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    ~PosixDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    Result<void> close() {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) return fail(Error::os(errno));
        return {};
    }

private:
    int fd_;
};

// All of bytes, across short writes and interrupted calls; the first failing write's error.
inline Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(Error::os(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace tavrin
