#pragma once
// Opening a file with the system's associated viewer.

#include <filesystem>

#include "core/error.h"

namespace tavrin::platform {

// Asks the system opener to show the file and waits for the opener (not the viewer) to exit.
// The opener inherits standard input, output and error. Returns the OS error when it cannot be
// started and "QR_DISPLAY_FAILED" when it exits with a non-zero code.
Result<void> open_with_system_viewer(const std::filesystem::path& path);

}  // namespace tavrin::platform
