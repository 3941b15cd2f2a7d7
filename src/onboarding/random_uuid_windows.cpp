// Version-4 UUIDs from the system's RPC runtime (random, from the system's generator).
#include <rpc.h>

#include <cstdio>

#include "onboarding/random_uuid.h"

namespace tavrin {

std::string random_uuid_v4() {
    UUID uuid{};
    UuidCreate(&uuid);
    char text[37];
    std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned long>(uuid.Data1), uuid.Data2, uuid.Data3, uuid.Data4[0], uuid.Data4[1],
                  uuid.Data4[2], uuid.Data4[3], uuid.Data4[4], uuid.Data4[5], uuid.Data4[6], uuid.Data4[7]);
    return std::string(text, 36);
}

}  // namespace tavrin
