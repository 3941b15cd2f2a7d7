// The parts of the store's file access that are the same on every system.
#include "introductions/local_files.h"

namespace tavrin {

Result<std::string> read_whole_file(const std::filesystem::path& path, const ReadLimit& limit) {
    return read_bounded_file(path, limit);
}

}  // namespace tavrin
