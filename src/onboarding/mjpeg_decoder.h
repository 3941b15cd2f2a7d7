#pragma once
// MJPEG frames through libjpeg, decoded to grey straight from the JPEG's own luma.

#include <cstddef>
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
// decoding (libjpeg's DCT scaling, rounded up), 1 keeps them. Only the rows from the top down to
// the first whole row that completes `max_pixels` output pixels are decoded, so the height may
// come out smaller than the image's. Returns the image's own size before scaling. libjpeg's own
// message becomes the error's text; its working memory is bounded, so an image that would need
// more (a huge progressive one) is an error too.
Result<JpegSize> decode_jpeg_luma(std::span<const std::uint8_t> jpeg, unsigned reduction, std::size_t max_pixels,
                                  GreyFrame& out);

}  // namespace tavrin
