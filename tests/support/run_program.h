#pragma once
// Runs the built program as a child process and captures what it printed.

#include <map>
#include <string>
#include <vector>

namespace tavrin::testing {

struct ProgramRun {
    int exit_status = -1;
    std::string out;
    std::string err;
};

struct ProgramOptions {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;  // set (added to the inherited environment)
    std::vector<std::string> unset_env;
    std::string stdin_text;
    std::string working_dir;  // empty: inherited
};

ProgramRun run_program_process(const ProgramOptions& options);

// Reads a whole file (test helper).
std::string slurp(const std::string& path);

}  // namespace tavrin::testing
