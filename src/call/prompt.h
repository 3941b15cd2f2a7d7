#pragma once
// The operator's answer to a call prompt: one path line from standard input.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/error.h"

namespace tavrin {

// A path is at most a few thousand bytes (PATH_MAX); nothing valid comes near this.
inline constexpr std::size_t longest_path_line = std::size_t{64} * 1024;

// Writes the prompt (no line end), flushes, reads one line and returns it with Unicode white
// space trimmed at both ends; quotes stay. At the end of input the path is empty. A line of more
// than longest_path_line bytes (its line end included) is "PATH_LINE_TOO_LONG", found before
// more of it is kept. A line holding a NUL is "PATH_LINE_CONTAINS_NUL". A console is read as
// characters (read_console_line), anything else as bytes.
Result<std::string> prompt_path(std::string_view prompt, std::FILE* input = stdin);

}  // namespace tavrin
