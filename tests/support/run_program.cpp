#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavrin::testing {

ProgramRun run_program_process(const ProgramOptions& options) {
    int in[2], out[2], err[2], gone[2];
    if (pipe(in) || pipe(out) || pipe(err) || pipe(gone)) throw std::runtime_error("pipe");
    close(gone[0]);  // before the child exists, so its first write already finds no reader
    const bool stdin_piped = options.stdin_setup == StreamSetup::Piped;
    const bool stdout_piped = options.stdout_setup == StreamSetup::Piped;
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(options.stdout_setup == StreamSetup::ReaderGone ? gone[1] : out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1], gone[1]}) close(fd);
        if (!stdin_piped) close(0);
        if (options.stdout_setup == StreamSetup::Closed) close(1);
        for (auto& [k, v] : options.env) setenv(k.c_str(), v.c_str(), 1);
        for (auto& k : options.unset_env) unsetenv(k.c_str());
        if (!options.working_dir.empty() && chdir(options.working_dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(TAVRIN_PROGRAM)};
        for (auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TAVRIN_PROGRAM, argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    close(gone[1]);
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

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace tavrin::testing
