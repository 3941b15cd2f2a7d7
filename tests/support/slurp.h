#pragma once
// A whole file's bytes, for comparing what a test wrote or the program stored (empty when it cannot
// be read).

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tavrin::testing {

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace tavrin::testing
