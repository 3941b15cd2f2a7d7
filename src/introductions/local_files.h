#pragma once
// The store's files through the operating system's own calls: created whole and made durable, or
// read whole within a limit. The system calls are in one source per system
// (local_files_<system>.cpp); what is the same everywhere is in local_files.cpp.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/bounded_file.h"
#include "core/error.h"

namespace tavrin {

// Creates the file with every byte in it, flushed to stable storage, under a name that is durable;
// it appears whole or not at all (write_whole_file). An existing name or link is the file system's
// "already exists" error and stays untouched. A failure (a full disk, a read-only folder) leaves
// nothing behind, so the same write can succeed later.
Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes);

// Reads the whole file as bytes: a regular file of at most limit.max_bytes bytes, otherwise the
// limit's codes (a directory or an unopenable file gives the file system's error).
Result<std::string> read_whole_file(const std::filesystem::path& path, const ReadLimit& limit);

// True when nothing is at the path (not even a dangling link), and the system says so plainly:
// any other failure to look is not "absent".
bool is_absent(const std::filesystem::path& path);

}  // namespace tavrin
