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

// Converts by the frame's pixel format into `out`, reusing out's buffer from frame to frame. MJPEG,
// YUYV and NV12 give their luma as it is (the detector only needs contrast, not true grey levels);
// RGB and BGR give the mean of R, G and B, rounded down. A frame whose bytes do not fit its format,
// or whose image comes out shorter than width × height, is an error; an image longer than that is
// cut to width × height.
Result<void> decode_to_grey(const CameraFrame& frame, GreyFrame& out);
Result<GreyFrame> decode_to_grey(const CameraFrame& frame);

// The same picture at half width and height (rounded up) for a quick first look: MJPEG scaled by
// libjpeg while decoding, the other formats as every second pixel of every second row. False when
// the frame cannot be read so (decode_to_grey then tells why), or when its picture is not exactly
// the declared width × height.
bool decode_to_half_grey(const CameraFrame& frame, GreyFrame& out);

}  // namespace tavrin
