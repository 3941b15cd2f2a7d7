#pragma once
// Runs the built program, or a helper program, as a child process and captures what it printed.

#include <map>
#include <string>
#include <vector>

#include "slurp.h"

namespace tavrin::testing {

struct ProgramRun {
    int exit_status = -1;
    std::string out;
    std::string err;
};

// How one of the child's standard streams is set up.
enum class StreamSetup {
    Piped,       // a pipe to or from the test (the default)
    Closed,      // the descriptor is closed when the program starts
    ReaderGone,  // output only: a pipe whose reading end is already closed
};

struct ProgramOptions {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;  // set (added to the inherited environment)
    std::vector<std::string> unset_env;
    std::string stdin_text;
    std::string working_dir;  // empty: inherited
    StreamSetup stdin_setup = StreamSetup::Piped;
    StreamSetup stdout_setup = StreamSetup::Piped;
};

// Runs `program` (a path, not looked up in PATH) with `options.args` and waits for it to end.
ProgramRun run_process(const std::string& program, const ProgramOptions& options);

// The same for the built program.
ProgramRun run_program_process(const ProgramOptions& options);

}  // namespace tavrin::testing
