#pragma once
// A failed Windows COM or Media Foundation call as the camera's error: what failed and its HRESULT.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"

namespace tavrin::platform {

// e.g. "MFStartup failed: HRESULT 0xC00D36B0".
Error hresult_error(std::string_view call, std::int32_t hresult);

}  // namespace tavrin::platform
