#pragma once
// Text as a Windows tool saves it in UTF-16, for tests of the readers that must say so.

#include <string>
#include <string_view>

namespace tavrin::testing {

// UTF-16 of an ASCII text, in either byte order, with or without its byte-order mark.
inline std::string utf16(std::string_view ascii, bool big_endian, bool mark) {
    std::string out = mark ? (big_endian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (char c : ascii) {
        out += big_endian ? '\0' : c;
        out += big_endian ? c : '\0';
    }
    return out;
}

}  // namespace tavrin::testing
