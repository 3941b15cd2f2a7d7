#pragma once
// The process entry: secures the standard streams, builds the runtime, runs the top-level task,
// returns the exit status.

#include <string>
#include <vector>

#include "core/error.h"

namespace tavrin {

// `args` are the process arguments after the program name. `library_search` is what
// restrict_library_search gave, first thing in main: its error ends the run as soon as the
// standard streams can carry the error line, before the banner.
int run_program(const std::vector<std::string>& args, const Result<void>& library_search);

}  // namespace tavrin
