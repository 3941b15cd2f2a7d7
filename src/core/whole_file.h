#pragma once
// Writing a file that appears whole or not at all. The bytes go to a temporary file beside it,
// which is flushed to stable storage and then put under the file's name in one step: a reader, a
// crash, a full disk or a read-only folder never leaves part of a file under that name, and a
// failed write can be tried again once the cause is gone. One source per system
// (whole_file_<system>.cpp); the temporary file's name is the same everywhere (whole_file.cpp).

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace tavrin {

// What becomes of a name that is already taken.
enum class ExistingName {
    // The file system's "already exists" error (the same as an exclusive create gives), and
    // whatever is there (a file, a link, even a dangling one) stays as it was. The local store.
    Keep,
    // Whatever is there is replaced as a name, never opened: a link is replaced, not followed, and
    // its target stays as it was. The signal files of a call.
    Replace,
};

// Creates a temporary file beside path (never following a link, never taking a name that
// exists), writes every byte, flushes it to stable storage, closes it, puts it under path as
// existing says, and makes the new name durable (Linux: the folder is flushed; Windows: the move
// is written through). The first failing step's error is the file system's own; on every failure
// the temporary file is removed and path is as it was. A missing folder is the file system's
// "not found" error.
Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes, ExistingName existing);

// The temporary file for path: in the same folder, named "." + path's file name + "." + tag in 16
// lower-case hexadecimal digits + ".tmp". Nothing the program reads has that form: the store's
// files are named from identifiers that hold no full stop and end in ".json" or ".svg".
std::filesystem::path temporary_sibling(const std::filesystem::path& path, std::uint64_t tag);

}  // namespace tavrin
