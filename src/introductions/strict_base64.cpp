#include "introductions/strict_base64.h"

#include <sodium.h>

namespace tavrin {

std::optional<std::string> decode_strict_base64(std::string_view text) {
    std::string out(text.size() / 4 * 3 + 3, '\0');
    size_t length = 0;
    // No characters to ignore, and no end pointer: with one, the decoder would stop early at the
    // first character it cannot use and still report success.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

}  // namespace tavrin
