#pragma once
// The owner of one POSIX file descriptor: closed when it goes out of scope (error paths), or by
// close(), which reports a failed close (on some file systems that is where a write fails).

#include <unistd.h>

#include <cerrno>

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

}  // namespace tavrin
