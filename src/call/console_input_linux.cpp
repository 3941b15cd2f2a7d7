#include "call/console_input.h"

namespace tavrin {

// A terminal on Linux hands out the bytes typed, already in the locale's encoding.
std::optional<Result<std::string>> read_console_line(std::FILE*, std::size_t) { return std::nullopt; }

}  // namespace tavrin
