#pragma once
// Writing a file that the program owns by name in the current directory (a call's signal file):
// created, or emptied and rewritten when it is already there.

#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace tavrin {

// Creates the file or truncates the existing one, writes every byte and closes it; a failed write
// or close is the file system's error. One source per system (replaced_file_<system>.cpp).
Result<void> write_replacing_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tavrin
