// The parts of the store's file access that are the same on every system.
#include "introductions/local_files.h"

#include "core/whole_file.h"

namespace tavrin {

Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    return write_whole_file(path, bytes, ExistingName::Keep);
}

Result<std::string> read_whole_file(const std::filesystem::path& path, const ReadLimit& limit) {
    return read_bounded_file(path, limit);
}

}  // namespace tavrin
