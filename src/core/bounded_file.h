#pragma once
// Reading a whole file that comes from outside the program (an operator's path, a file in the
// local store): only a regular file, and never more than a fixed number of bytes, so a device,
// a FIFO or an oversized file ends with an error instead of a hang or unbounded memory.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/secret_bytes.h"

namespace tavrin {

struct ReadLimit {
    std::size_t max_bytes;
    std::string_view too_large_code;    // the file holds more than max_bytes bytes
    std::string_view not_regular_code;  // a device, FIFO, socket, ... at the path
};

// The file's bytes. A file that cannot be opened, a directory, or a failed read gives the file
// system's error; nothing beyond max_bytes + 1 bytes is ever read or buffered.
Result<std::string> read_bounded_file(const std::filesystem::path& path, const ReadLimit& limit);

// The same for a file whose bytes are secret (a private key): they arrive in memory that is wiped
// when it is released, and so is whatever was read beyond the limit. On Linux a file whose mode
// gives its group or others any permission at all is refused with `open_to_others_code` before a
// byte of it is read, as ssh refuses such a key file; on Windows who may read the file is left to
// the folder's access list (the user's profile is the user's own).
Result<SecretBytes> read_bounded_secret_file(const std::filesystem::path& path, const ReadLimit& limit,
                                             std::string_view open_to_others_code);

}  // namespace tavrin
