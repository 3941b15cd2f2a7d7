#pragma once
// Writing to the process's standard output and standard error, each system its own way. The
// status-line sink is the one caller; it holds the output lock around each call.

#include <string_view>
#include <system_error>

namespace tavrin {

enum class StandardStream { Output, Error };

// Writes the whole text and flushes it. Returns the system's error of a write that failed, or an
// empty error_code. Text the program writes is UTF-8: on Linux, and on Windows to a file or a
// pipe, its bytes go out unchanged through the C runtime's stream. On Windows, a stream that is a
// console is written in UTF-16 with WriteConsoleW, the text converted whole and given in one call,
// so the console's code pages play no part and are never changed.
std::error_code write_standard_stream(StandardStream stream, std::string_view text);

}  // namespace tavrin
