#pragma once
// The store's files through the operating system's own calls: created exclusively and made
// durable, or read whole within a limit. The system calls are in one source per system
// (local_files_<system>.cpp); the reading, the same everywhere, is in local_files.cpp.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/bounded_file.h"
#include "core/error.h"

namespace tavrin {

// Creates the file exclusively (an existing name or link is an error), writes every byte,
// flushes it to stable storage, closes it, and makes the new name durable.
Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes);

// Reads the whole file as bytes: a regular file of at most limit.max_bytes bytes, otherwise the
// limit's codes (a directory or an unopenable file gives the file system's error).
Result<std::string> read_whole_file(const std::filesystem::path& path, const ReadLimit& limit);

// True when nothing is at the path (not even a dangling link), and the system says so plainly:
// any other failure to look is not "absent".
bool is_absent(const std::filesystem::path& path);

}  // namespace tavrin
