#pragma once
// The process entry: secures the standard streams, builds the runtime, runs the top-level task,
// returns the exit status.

#include <string>
#include <vector>

namespace tavrin {

// `args` are the process arguments after the program name.
int run_program(const std::vector<std::string>& args);

}  // namespace tavrin
