#pragma once
// Makes the process's standard streams safe to use before anything else runs.

#include "core/error.h"

namespace tavrin {

// Each of descriptors 0, 1 and 2 that is closed is opened read-only on /dev/null, so no file or
// socket the program opens later can take its number: a closed standard input then reads as the
// end of input, and writing to a closed standard output or error still fails (EBADF). SIGPIPE is
// ignored, so a reader that has gone away makes the write fail (EPIPE) instead of killing the
// process. Fails with the file system's error when /dev/null cannot be opened.
Result<void> secure_standard_streams();

}  // namespace tavrin
