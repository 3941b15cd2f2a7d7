#pragma once
// A captured frame turned into the 8-bit luminance image the QR detector reads.

#include <cstdint>
#include <vector>

#include "core/error.h"
#include "onboarding/camera.h"

namespace tavrin {

// width × height bytes, one per pixel, row by row from the top, each row left to right.
struct GreyFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Converts by the frame's pixel format (each pixel's grey is the mean of its R, G and B, rounded
// down). A frame whose bytes do not fit its format, or whose image comes out shorter than
// width × height, is an error; an image longer than that is cut to width × height.
Result<GreyFrame> decode_to_grey(const CameraFrame& frame);

// BT.601 studio-range YUV to the mean of R, G and B, rounded down.
std::uint8_t grey_from_yuv(std::uint8_t y, std::uint8_t u, std::uint8_t v);

}  // namespace tavrin
