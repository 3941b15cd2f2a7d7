#pragma once
// This seat's own introduction: fetched from the introduction service, verified, and stored in the
// outbound store as the received JSON and as an SVG QR picture of the same bytes.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"
#include "introductions/alm_introduction.h"

namespace tavrin {

struct PersistedIntroduction {
    AlmAuthorizedIntroduction authorized;
    std::filesystem::path json_path;
    std::filesystem::path qr_path;
};

Result<PersistedIntroduction> request_secure_introduction();
Result<PersistedIntroduction> persist_verified_introduction(const AlmAuthorizedIntroduction& authorized,
                                                            std::string_view response_text);

// The "introduction" role's flow and status lines.
Result<void> run_introduction();

}  // namespace tavrin
