/*
 * Picks a capture mode in one pass over the device's list, keeping the best accepted mode so far.
 * compare_rates decides first; only a tie goes on to the order of the accepted formats and then to
 * the pixel count.
 */
#include "platform/camera_mode_choice.h"

#include <algorithm>

namespace tavrin::platform {
namespace {

// Compares frame rates (denominator / numerator) without division; an unknown rate is slowest.
int compare_rates(const CameraMode& a, const CameraMode& b) {
    const bool a_known = a.interval_numerator != 0 && a.interval_denominator != 0;
    const bool b_known = b.interval_numerator != 0 && b.interval_denominator != 0;
    if (!a_known || !b_known) return int(a_known) - int(b_known);
    // Cross-multiplied in 64 bits, where two 32-bit factors cannot overflow. With a at 1/30 and b
    // at 1001/30000, left is 30 * 1001 = 30030 and right is 30000 * 1 = 30000, so a is faster.
    const std::uint64_t left = std::uint64_t(a.interval_denominator) * b.interval_numerator;
    const std::uint64_t right = std::uint64_t(b.interval_denominator) * a.interval_numerator;
    return left < right ? -1 : left > right ? 1 : 0;
}

}  // namespace

std::optional<CameraMode> fastest_camera_mode(std::span<const CameraMode> modes,
                                              std::span<const PixelFormat> accepted) {
    // The position in the accepted list, lower being better; a format not in it gives the list's
    // size.
    auto preference = [&](PixelFormat f) { return std::find(accepted.begin(), accepted.end(), f) - accepted.begin(); };
    const auto accepted_count = static_cast<std::ptrdiff_t>(accepted.size());
    std::optional<CameraMode> best;
    for (const CameraMode& mode : modes) {
        if (preference(mode.format) >= accepted_count) continue;
        if (!best) {
            best = mode;
            continue;
        }
        const int rate = compare_rates(mode, *best);
        if (rate < 0) continue;
        if (rate == 0) {
            const auto mine = preference(mode.format), theirs = preference(best->format);
            if (mine > theirs) continue;
            // A full tie keeps the mode listed first.
            if (mine == theirs && std::uint64_t(mode.width) * mode.height <= std::uint64_t(best->width) * best->height)
                continue;
        }
        best = mode;
    }
    return best;
}

}  // namespace tavrin::platform
