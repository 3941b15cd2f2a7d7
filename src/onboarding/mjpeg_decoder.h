#pragma once
// MJPEG frames through libjpeg.

#include <cstddef>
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

// Decompresses one JPEG image to RGB, from the top down to the first whole row that completes
// max_pixels pixels (rows below it are not decoded, so height may come out smaller than the
// image's). libjpeg's own message becomes the error's text; its working memory is bounded, so an
// image that would need more (a huge progressive one) is an error too.
Result<RgbImage> decode_jpeg_to_rgb(std::span<const std::uint8_t> jpeg, std::size_t max_pixels);

}  // namespace tavrin
