#pragma once
// The camera frame harnesses: the first six bytes are the mode's width and height and the
// driver's bytes per line (16 bits each, little-endian), the rest is the driver's buffer. The
// buffer goes both through packing and straight to the grey decoder, so sizes that do not fit
// the mode reach the decoder too. A grey frame that comes out must be exactly width × height.

#include <cstdlib>

#include "fuzz_support.h"
#include "onboarding/grey_frame.h"
#include "platform/captured_frame_layout.h"

namespace tavrin::fuzz {

inline void check_grey(const CameraFrame& frame) {
    auto grey = decode_to_grey(frame);
    if (!grey) return;
    if (grey->width != frame.width || grey->height != frame.height ||
        grey->pixels.size() != std::size_t{frame.width} * frame.height)
        std::abort();
}

inline int fuzz_frame(PixelFormat format, const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    auto u16 = [data](std::size_t at) { return static_cast<std::uint32_t>(data[at] | (data[at + 1] << 8)); };
    const std::uint32_t width = u16(0), height = u16(2), bytes_per_line = u16(4);
    const auto buffer = bytes_of(data + 6, size - 6);
    check_grey(CameraFrame{width, height, format,
                           platform::packed_frame_bytes(buffer, format, width, height, bytes_per_line)});
    check_grey(CameraFrame{width, height, format, {buffer.begin(), buffer.end()}});
    return 0;
}

}  // namespace tavrin::fuzz
