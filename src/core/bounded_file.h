#pragma once
// Reading a whole file that comes from outside the program (an operator's path, a file in the
// local store): only a regular file, and never more than a fixed number of bytes, so a device,
// a FIFO or an oversized file ends with an error instead of a hang or unbounded memory.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"

namespace tavrin {

struct ReadLimit {
    std::size_t max_bytes;
    std::string_view too_large_code;    // the file holds more than max_bytes bytes
    std::string_view not_regular_code;  // a device, FIFO, socket, ... at the path
};

// The file's bytes. A file that cannot be opened, a directory, or a failed read gives the file
// system's error; nothing beyond max_bytes + 1 bytes is ever read or buffered.
Result<std::string> read_bounded_file(const std::filesystem::path& path, const ReadLimit& limit);

}  // namespace tavrin
