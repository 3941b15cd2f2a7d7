#pragma once
// The operator's answer to a call prompt: one path line from standard input.

#include <cstdio>
#include <string>
#include <string_view>

#include "core/error.h"

namespace tavrin {

// Writes the prompt (no line end), flushes, reads one line and returns it with Unicode white
// space trimmed at both ends; quotes stay. At the end of input the path is empty.
Result<std::string> prompt_path(std::string_view prompt, std::FILE* input = stdin);

}  // namespace tavrin
