#pragma once
// A C stream that reads given bytes, as a prompt reads standard input: fmemopen where there is
// one, else a temporary file (Windows). An empty input reads as the end at once.

#include <cstdio>
#include <string>

#include "core/releaser.h"

namespace tavrin::testing {

inline Owned<std::FILE, std::fclose> input_stream(std::string& bytes) {
#ifdef _WIN32
    Owned<std::FILE, std::fclose> file(std::tmpfile());
    if (file && (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
                 std::fseek(file.get(), 0, SEEK_SET) != 0))
        file.reset();
    return file;
#else
    // fmemopen refuses a buffer of no bytes.
    if (bytes.empty()) return Owned<std::FILE, std::fclose>(std::fopen("/dev/null", "r"));
    return Owned<std::FILE, std::fclose>(::fmemopen(bytes.data(), bytes.size(), "r"));
#endif
}

}  // namespace tavrin::testing
