/*
 * Hands the path to the platform layer and returns its result unchanged.
 */
#include "onboarding/operator_introduction.h"
#include "platform/viewer.h"

namespace tavrin {

Result<void> open_qr_path(const std::filesystem::path& path) { return platform::open_with_system_viewer(path); }

}  // namespace tavrin
