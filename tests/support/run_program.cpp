#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tavrin::testing {

namespace {

// The child's environment, built here before it starts: the inherited one with `options.env`
// added or replaced, and `options.unset_env` removed (an unset name wins over a set one).
std::vector<std::string> child_environment(const ProgramOptions& options) {
    auto unset = [&](const std::string& name) {
        return std::find(options.unset_env.begin(), options.unset_env.end(), name) != options.unset_env.end();
    };
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!options.env.contains(name) && !unset(name)) entries.push_back(entry);
    }
    for (const auto& [name, value] : options.env)
        if (!unset(name)) entries.push_back(name + "=" + value);
    return entries;
}

// NULL-terminated pointers into `texts`, for posix_spawn's argv and envp.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

}  // namespace

// The child is started with posix_spawn, not fork: the test process may already run threads (the
// WebRTC engine's runtime), and after fork only async-signal-safe calls are allowed.
ProgramRun run_process(const std::string& program, const ProgramOptions& options) {
    // Close-on-exec everywhere: the child keeps only what the file actions put at 0, 1 and 2.
    int in[2], out[2], err[2], gone[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC) || pipe2(gone, O_CLOEXEC))
        throw std::runtime_error("pipe");
    close(gone[0]);  // before the child exists, so its first write already finds no reader
    const bool stdin_piped = options.stdin_setup == StreamSetup::Piped;
    const bool stdout_piped = options.stdout_setup == StreamSetup::Piped;

    FileActions actions;
    if (stdin_piped)
        posix_spawn_file_actions_adddup2(actions.get(), in[0], 0);
    else
        posix_spawn_file_actions_addclose(actions.get(), 0);
    if (options.stdout_setup == StreamSetup::Closed)
        posix_spawn_file_actions_addclose(actions.get(), 1);
    else
        posix_spawn_file_actions_adddup2(actions.get(), stdout_piped ? out[1] : gone[1], 1);
    posix_spawn_file_actions_adddup2(actions.get(), err[1], 2);
    if (!options.working_dir.empty())
        posix_spawn_file_actions_addchdir_np(actions.get(), options.working_dir.c_str());

    std::vector<std::string> args{program};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<std::string> environment = child_environment(options);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), actions.get(), nullptr, pointers_to(args).data(),
                                    pointers_to(environment).data());
    for (int fd : {in[0], out[1], err[1], gone[1]}) close(fd);
    if (spawned != 0) {
        for (int fd : {in[1], out[0], err[0]}) close(fd);
        throw std::runtime_error("posix_spawn " + program + ": " + std::strerror(spawned));
    }
    if (stdin_piped && !options.stdin_text.empty() &&
        write(in[1], options.stdin_text.data(), options.stdin_text.size()) < 0) {
        // the child may have exited without reading; its output tells what happened
    }
    close(in[1]);

    ProgramRun run;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open_streams = 2;
    if (!stdout_piped) {  // nothing ever arrives there
        close(out[0]);
        fds[0].fd = -1;
        --open_streams;
    }
    char buf[4096];
    while (open_streams > 0) {
        poll(fds, 2, -1);
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_streams;
            } else {
                (i == 0 ? run.out : run.err).append(buf, static_cast<size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

ProgramRun run_program_process(const ProgramOptions& options) { return run_process(TAVRIN_PROGRAM, options); }

}  // namespace tavrin::testing
