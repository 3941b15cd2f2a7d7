#pragma once
// Strict standard base64 (RFC 4648 alphabet with "+" and "/"): padding required and canonical,
// no white space anywhere, no non-zero bits left over in the last character.

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// The decoded bytes, or nothing when the text is not strict standard base64.
std::optional<std::string> decode_strict_base64(std::string_view text);

}  // namespace tavrin
