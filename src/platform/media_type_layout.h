#pragma once
// How a Media Foundation video media type lays out its frames, in plain numbers so that it is the
// same code on every system: which pixel format the scanner gets, and how a locked sample buffer
// becomes the packed, top-down bytes of a CameraFrame.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "onboarding/pixel_format.h"

namespace tavrin::platform {

// A FOURCC as Media Foundation writes it in the first 32 bits of a subtype GUID.
constexpr std::uint32_t fourcc(const char (&code)[5]) {
    return std::uint32_t(std::uint8_t(code[0])) | std::uint32_t(std::uint8_t(code[1])) << 8 |
           std::uint32_t(std::uint8_t(code[2])) << 16 | std::uint32_t(std::uint8_t(code[3])) << 24;
}

// What the camera reads off one media type.
struct VideoMediaType {
    // The subtype GUID's first 32 bits: a FOURCC, or a Direct3D format number for RGB and L8.
    std::uint32_t subtype = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Bytes from one row to the next in the buffer's contiguous form; negative for a picture stored
    // bottom row first. Nothing when the type does not say.
    std::optional<std::int32_t> default_stride;
    // Frames per second as a fraction; 0/0 when the type does not say.
    std::uint32_t rate_numerator = 0;
    std::uint32_t rate_denominator = 0;
};

struct MediaFrameLayout {
    PixelFormat format;
    std::uint32_t width;
    std::uint32_t height;
    // Bytes of one pixel in the buffer (of one luma sample for NV12; 0 for MJPEG). 32-bit RGB
    // loses its fourth byte on the way to the scanner.
    std::uint32_t stored_pixel_bytes;
    std::uint32_t stride;  // bytes from one stored row to the next, at least one row's pixels
    bool bottom_up;
    bool operator==(const MediaFrameLayout&) const = default;
};

// Nothing for a subtype the scanner cannot read or a type without a picture size.
std::optional<MediaFrameLayout> media_frame_layout(const VideoMediaType& type);

// A locked buffer's bytes as the scanner takes them: the picture's rows from the top, without
// padding; 32-bit RGB as 24-bit BGR. MJPEG is passed through. A short buffer gives only the
// complete rows it holds, counted from the top.
std::vector<std::uint8_t> media_frame_bytes(std::span<const std::uint8_t> buffer, const MediaFrameLayout& layout);

}  // namespace tavrin::platform
