#include "platform/hresult_error.h"

#include <cstdio>

namespace tavrin::platform {

Error hresult_error(std::string_view call, std::int32_t hresult) {
    char code[11];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(hresult)));
    return Error::component(std::string(call) + " failed: HRESULT " + code);
}

}  // namespace tavrin::platform
