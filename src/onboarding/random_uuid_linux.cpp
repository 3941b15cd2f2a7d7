/*
 * Has libuuid make a random UUID and write it as lower-case text.
 */
#include "onboarding/random_uuid.h"

#include <uuid.h>

namespace tavrin {

std::string random_uuid_v4() {
    uuid_t uuid;
    uuid_generate_random(uuid);
    // 36 characters and the closing NUL, which the returned string leaves out.
    char text[37];
    uuid_unparse_lower(uuid, text);
    return std::string(text, 36);
}

}  // namespace tavrin
