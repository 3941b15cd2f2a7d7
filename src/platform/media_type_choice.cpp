/*
 * Converts native media types to capture modes, lets fastest_camera_mode pick one and maps the
 * pick back to a position in the caller's list.
 */
#include "platform/media_type_choice.h"

#include <vector>

#include "platform/camera_mode_choice.h"

namespace tavrin::platform {
namespace {

// Media Foundation gives frames per second; a capture mode holds seconds per frame.
CameraMode camera_mode_of(const MediaFrameLayout& layout, const VideoMediaType& type) {
    // The fraction is turned over: 30/1 frames per second becomes an interval of 1/30 second. A
    // zero on either side gives 0/0, an unknown rate.
    const bool known = type.rate_numerator != 0 && type.rate_denominator != 0;
    return {layout.format, layout.width, layout.height, known ? type.rate_denominator : 0,
            known ? type.rate_numerator : 0};
}

bool same_mode(const CameraMode& a, const CameraMode& b) {
    return a.format == b.format && a.width == b.width && a.height == b.height &&
           a.interval_numerator == b.interval_numerator && a.interval_denominator == b.interval_denominator;
}

}  // namespace

std::optional<std::size_t> fastest_media_type(std::span<const VideoMediaType> types,
                                              std::span<const PixelFormat> accepted) {
    std::vector<CameraMode> modes;
    std::vector<std::size_t> index_of_mode;
    for (std::size_t i = 0; i < types.size(); ++i) {
        const auto layout = media_frame_layout(types[i]);
        if (!layout) continue;
        modes.push_back(camera_mode_of(*layout, types[i]));
        // Skipped types make the two lists drift apart: if type 0 has no layout, mode 0 stands for
        // type 1.
        index_of_mode.push_back(i);
    }
    const auto best = fastest_camera_mode(modes, accepted);
    if (!best) return std::nullopt;
    for (std::size_t m = 0; m < modes.size(); ++m)
        if (same_mode(modes[m], *best)) return index_of_mode[m];
    return std::nullopt;
}

}  // namespace tavrin::platform
