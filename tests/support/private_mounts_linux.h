#pragma once
// Test helper: file systems that run out of room or refuse writes, made for one test alone. The
// test's body runs in a child process with a mount namespace of its own, where it mounts small
// tmpfs file systems over folders of its temporary directory; nobody else sees them, and they go
// with the child. Needs root (as the namespace tests do): without it there is nothing to run.

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace tavrin::testing {

// Runs body in the child and returns the text it returns (what it found, for the test to compare),
// or nullopt when this process may not make a mount namespace (not root). An exception in the body
// comes back as "exception: " and its message.
inline std::optional<std::string> in_private_mounts(const std::function<std::string()>& body) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        ::close(pipe_ends[0]);
        if (::unshare(CLONE_NEWNS) != 0) ::_exit(77);
        // Mounts made here must not reach the namespace the child came from.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
        std::string found;
        try {
            found = body();
        } catch (const std::exception& e) {
            found = std::string("exception: ") + e.what();
        }
        for (size_t at = 0; at < found.size();) {
            const ssize_t n = ::write(pipe_ends[1], found.data() + at, found.size() - at);
            if (n <= 0) ::_exit(1);
            at += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string found;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        found.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child process failed: " + found;
    return found;
}

// The following are for the body, inside the child.

// A tmpfs of `bytes` (a multiple of the 4 KiB page) over dir, which must exist.
inline void mount_tmpfs(const std::filesystem::path& dir, std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
        throw std::runtime_error("mount tmpfs on " + dir.string() + ": " + std::strerror(errno));
}

// Takes all but `room` bytes of the tmpfs at dir with the file dir/filler.
inline void fill(const std::filesystem::path& dir, std::size_t tmpfs_bytes, std::size_t room) {
    std::ofstream(dir / "filler", std::ios::binary) << std::string(tmpfs_bytes - room, 'f');
}

inline void remount(const std::filesystem::path& dir, bool read_only) {
    if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | (read_only ? MS_RDONLY : 0), nullptr) != 0)
        throw std::runtime_error("remount " + dir.string() + ": " + std::strerror(errno));
}

}  // namespace tavrin::testing
