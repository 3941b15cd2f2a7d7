/*
 * Gives each pixel format a fixed upper-case name, which the grey conversion puts into its error
 * texts for frames that are too short.
 */
#include "onboarding/pixel_format.h"

namespace tavrin {

std::string_view to_string(PixelFormat format) {
    switch (format) {
        case PixelFormat::Mjpeg: return "MJPEG";
        case PixelFormat::Yuyv: return "YUYV";
        case PixelFormat::Nv12: return "NV12";
        case PixelFormat::Gray: return "GRAY";
        case PixelFormat::RawRgb: return "RAWRGB";
        case PixelFormat::RawBgr: return "RAWBGR";
    }
    return "unknown";
}

}  // namespace tavrin
