#include "platform/hresult_error.h"

#include <string>

namespace tavrin::platform {

Error hresult_error(std::string_view call, std::int32_t hresult) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    const auto value = static_cast<std::uint32_t>(hresult);
    std::string code = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) code += digits[(value >> shift) & 0xFU];
    return Error::component(std::string(call) + " failed: HRESULT " + code);
}

}  // namespace tavrin::platform
