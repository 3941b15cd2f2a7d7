// The strict JSON reader, and the typed member access every reader builds on.
#include "core/strict_json.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = tavrin::parse_strict_json(tavrin::fuzz::text_of(data, size));
    if (!value || !tavrin::require_object(*value, "a test")) return 0;
    (void)tavrin::require_string(*value, "a");
    (void)tavrin::require_u64(*value, "b");
    (void)tavrin::require_member_object(*value, "c");
    return 0;
}
