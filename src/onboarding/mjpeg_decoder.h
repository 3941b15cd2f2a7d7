#pragma once
// MJPEG frames through libjpeg, decoded to grey straight from the JPEG's own luma.

#include <cstdint>
#include <span>

#include "core/error.h"
#include "onboarding/grey_frame.h"

namespace tavrin {

struct JpegSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Decompresses one JPEG image's luma (for a colour image its Y plane: no chroma, no colour
// conversion) into `out`, reusing out's buffer. `reduction` 2 halves width and height while
// decoding (libjpeg's DCT scaling, rounded up), 1 keeps them. Returns the image's own size before
// scaling. libjpeg's own message becomes the error's text.
Result<JpegSize> decode_jpeg_luma(std::span<const std::uint8_t> jpeg, unsigned reduction, GreyFrame& out);

}  // namespace tavrin
