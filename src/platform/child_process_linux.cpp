/*
 * Starts a program with posix_spawnp, optionally with its standard streams on /dev/null, and
 * blocks until it ends. The exit code and the signal number share one int, told apart by sign.
 */
#include "platform/child_process_linux.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/spawn_attributes_linux.h"

extern char** environ;

namespace tavrin::platform {

Result<int> spawn_and_wait(std::vector<std::string> argv, ChildStreams streams) {
    // These pointers lead into argv's own strings, so argv must stay unchanged until the spawn.
    // The list ends with a null pointer, as exec requires.
    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    for (std::string& argument : argv) arguments.push_back(argument.data());
    arguments.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams == ChildStreams::NullDevice) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t child = 0;
    const ChildSpawnAttributes attributes;
    const int spawned = posix_spawnp(&child, arguments[0], &actions, attributes.get(), arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself and does not report it through errno.
    if (spawned != 0) return fail(Error::os(spawned));

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        // A signal handled by this program can interrupt the wait; the child is still running, so
        // wait again.
        if (errno != EINTR) return fail(Error::os(errno));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGKILL (9) gives -9.
    return -WTERMSIG(status);
}

}  // namespace tavrin::platform
