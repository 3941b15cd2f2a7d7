#pragma once
// Paths as the program's own texts hold them: UTF-8 on every system. A path typed by the operator
// or given as an argument arrives as UTF-8 text, and a printed path leaves as UTF-8. On Windows the
// native form is UTF-16 and the narrow std::filesystem conversions use the ANSI code page, so they
// are never used for that; on Linux the bytes pass through unchanged, whatever they are.

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin {

inline std::filesystem::path path_from_text(std::string_view utf8) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return std::filesystem::path(std::string(utf8));
#endif
}

inline std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
#else
    return path.string();
#endif
}

}  // namespace tavrin
