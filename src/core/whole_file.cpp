// The part of writing a whole file that is the same on every system: the temporary file's name.
#include "core/whole_file.h"

#include <string>

namespace tavrin {

std::filesystem::path temporary_sibling(const std::filesystem::path& path, std::uint64_t tag) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string suffix = ".";
    for (int shift = 60; shift >= 0; shift -= 4) suffix += digits[(tag >> shift) & 0xF];
    suffix += ".tmp";
    std::filesystem::path name(".");
    name += path.filename().native();
    name += suffix;
    return path.parent_path() / name;
}

}  // namespace tavrin
