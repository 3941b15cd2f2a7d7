#pragma once
// Drivers hand over raw frames with rows padded to a stride and often with spare bytes after the
// image. The scanner wants them packed: exactly the image's rows, one after the other.

#include <cstdint>
#include <span>
#include <vector>

#include "onboarding/camera.h"

namespace tavrin::platform {

// The image bytes of a driver's buffer, packed. MJPEG is passed through as it is. A buffer too
// short for the whole image gives only the complete rows it holds.
std::vector<std::uint8_t> packed_frame_bytes(std::span<const std::uint8_t> buffer, PixelFormat format,
                                             std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_line);

}  // namespace tavrin::platform
