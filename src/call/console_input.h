#pragma once
// One line typed at a console, read as the console's own characters.
//
// On Windows a console hands out text as UTF-16 (ReadConsoleW); read byte-wise in the UTF-8 code
// page, Windows 10's console host gives a NUL for each character beyond ASCII. Elsewhere, and for
// files and pipes, there is nothing to do here: the caller reads bytes.

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "core/error.h"

namespace tavrin {

// None when input is not a console; otherwise the line as UTF-8 with its line end ("" at the end of
// input), or "PATH_LINE_TOO_LONG" when it holds more than `longest` bytes.
std::optional<Result<std::string>> read_console_line(std::FILE* input, std::size_t longest);

}  // namespace tavrin
