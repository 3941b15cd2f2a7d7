#pragma once
// MJPEG frames through libjpeg.

#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"

namespace tavrin {

struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;  // three bytes per pixel, rows from the top
};

// Decompresses one JPEG image to RGB. libjpeg's own message becomes the error's text.
Result<RgbImage> decode_jpeg_to_rgb(std::span<const std::uint8_t> jpeg);

}  // namespace tavrin
