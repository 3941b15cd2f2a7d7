/*
 * Writes through the C runtime's buffered stream and reports a failed write or flush as an errno
 * value.
 */
#include <cerrno>
#include <cstdio>

#include "core/standard_stream.h"

namespace tavrin {

std::error_code write_standard_stream(StandardStream stream, std::string_view text) {
    std::FILE* file = stream == StandardStream::Output ? stdout : stderr;
    // Cleared so that an older error is not reported.
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool flushed = std::fflush(file) == 0;
    if (written && flushed) return {};
    return {errno == 0 ? EIO : errno, std::generic_category()};
}

}  // namespace tavrin
