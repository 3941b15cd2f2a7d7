#pragma once
// The one strict JSON reader of the program: one JSON value and only JSON white space after it;
// no byte-order mark, no NUL byte, no member name twice in any object. Errors are the reader's
// own texts, returned as component errors.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.h"

namespace tavrin {

using Json = nlohmann::json;

Result<Json> parse_strict_json(std::string_view bytes);

// Typed access to required members of an object. Missing members and wrong types are reading
// errors. Unknown members are never looked at.
Result<void> require_object(const Json& value, std::string_view what);
Result<std::string> require_string(const Json& object, const char* name);
Result<std::uint64_t> require_u64(const Json& object, const char* name);
Result<const Json*> require_member_object(const Json& object, const char* name);

}  // namespace tavrin
