// Version-4 UUIDs from the system's RPC runtime (random, from the system's generator).
#include <rpc.h>

#include <cstddef>
#include <string>

#include "core/text.h"
#include "onboarding/random_uuid.h"

namespace tavrin {

std::string random_uuid_v4() {
    UUID uuid{};
    UuidCreate(&uuid);
    // 8-4-4-4-12 lowercase hex digits, as the Linux form writes it.
    std::string text;
    append_hex(text, uuid.Data1, 8);
    text += '-';
    append_hex(text, uuid.Data2, 4);
    text += '-';
    append_hex(text, uuid.Data3, 4);
    text += '-';
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == 2) text += '-';
        append_hex(text, uuid.Data4[i], 2);
    }
    return text;
}

}  // namespace tavrin
