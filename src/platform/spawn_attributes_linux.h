#pragma once
// Attributes for the programs this one starts (posix_spawn): the program ignores SIGPIPE for
// itself, and an ignored signal would stay ignored across exec; children get the default back.

#include <spawn.h>

#include <csignal>

namespace tavrin::platform {

class ChildSpawnAttributes {
public:
    ChildSpawnAttributes() {
        posix_spawnattr_init(&attributes_);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
    }
    ChildSpawnAttributes(const ChildSpawnAttributes&) = delete;
    ChildSpawnAttributes& operator=(const ChildSpawnAttributes&) = delete;
    ~ChildSpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

}  // namespace tavrin::platform
