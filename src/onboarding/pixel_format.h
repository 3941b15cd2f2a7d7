#pragma once
// The pixel formats a camera frame can come in, and which of them the scanner takes.

#include <string_view>

namespace tavrin {

enum class PixelFormat { Mjpeg, Yuyv, Nv12, Gray, RawRgb, RawBgr };

std::string_view to_string(PixelFormat format);

// The formats the scanner can turn into grey, in order of preference.
inline constexpr PixelFormat accepted_pixel_formats[] = {
    PixelFormat::Mjpeg, PixelFormat::Yuyv,   PixelFormat::Nv12,
    PixelFormat::Gray,  PixelFormat::RawRgb, PixelFormat::RawBgr,
};

}  // namespace tavrin
