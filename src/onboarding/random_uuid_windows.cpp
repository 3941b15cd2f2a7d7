// Version-4 UUIDs from the system's RPC runtime (random, from the system's generator).
#include <rpc.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "onboarding/random_uuid.h"

namespace tavrin {

std::string random_uuid_v4() {
    UUID uuid{};
    UuidCreate(&uuid);
    // 8-4-4-4-12 lowercase hex digits, as the Linux form writes it.
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    const auto append = [&](std::uint32_t value, int hex_digits) {
        for (int shift = 4 * (hex_digits - 1); shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xFU];
    };
    append(uuid.Data1, 8);
    text += '-';
    append(uuid.Data2, 4);
    text += '-';
    append(uuid.Data3, 4);
    text += '-';
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == 2) text += '-';
        append(uuid.Data4[i], 2);
    }
    return text;
}

}  // namespace tavrin
