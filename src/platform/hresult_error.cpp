/*
 * Turns a call's name and its HRESULT, recast as unsigned so that failure codes print as eight hex
 * digits, into an error.
 */
#include "platform/hresult_error.h"

#include <string>

#include "core/text.h"

namespace tavrin::platform {

Error hresult_error(std::string_view call, std::int32_t hresult) {
    std::string code = "0x";
    append_hex(code, static_cast<std::uint32_t>(hresult), 8, HexCase::Upper);
    return Error::component(std::string(call) + " failed: HRESULT " + code);
}

}  // namespace tavrin::platform
