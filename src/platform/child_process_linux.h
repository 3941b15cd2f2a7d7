#pragma once
// Running another program to its end with POSIX calls: found on PATH and started without a
// shell, so no argument is ever read as shell syntax.

#include <string>
#include <vector>

#include "core/error.h"

namespace tavrin::platform {

enum class ChildStreams {
    Inherited,   // the child shares this program's standard input, output and error
    NullDevice,  // /dev/null for all three: its diagnostics stay out of this program's output
};

// Starts argv[0] with the arguments argv (at least the program's name) and waits for it to end.
// Gives its exit code (0 to 255), or minus the signal's number when a signal ended it; the OS
// error when it could not be started or waited for.
Result<int> spawn_and_wait(std::vector<std::string> argv, ChildStreams streams);

}  // namespace tavrin::platform
