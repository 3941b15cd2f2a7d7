// The Linux opener: "xdg-open <path>", found on PATH, run directly (no shell).
#include "platform/viewer.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>

#include "platform/spawn_attributes.h"

extern char** environ;

namespace tavrin::platform {

Result<void> open_with_system_viewer(const std::filesystem::path& path) {
    std::string program = "xdg-open";
    std::string argument = path.string();
    char* argv[] = {program.data(), argument.data(), nullptr};

    pid_t child = 0;
    const ChildSpawnAttributes attributes;
    if (int err = posix_spawnp(&child, program.c_str(), nullptr, attributes.get(), argv, environ); err != 0)
        return fail(Error::os(err));

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return fail(Error::os(errno));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail_code("QR_DISPLAY_FAILED");
    return {};
}

}  // namespace tavrin::platform
