#pragma once
// QR onboarding: showing this seat's QR picture, and scanning another seat's with the camera.

#include <filesystem>

#include "core/error.h"

namespace tavrin {

// The "add-intercom" role: fetch and store this seat's introduction, then show its QR picture.
Result<void> add_intercom();

// Opens the picture with the system viewer and waits for the opener to exit.
Result<void> open_qr_path(const std::filesystem::path& path);

// The "scan-intercom" role: camera 0 until a QR code decodes, then ask, accept or decline.
Result<void> scan_intercom();

}  // namespace tavrin
