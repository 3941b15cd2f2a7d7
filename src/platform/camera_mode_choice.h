#pragma once
// Choosing the capture mode: the highest frame rate at any resolution among the accepted formats.

#include <cstdint>
#include <optional>
#include <span>

#include "onboarding/camera.h"

namespace tavrin::platform {

struct CameraMode {
    PixelFormat format;
    std::uint32_t width;
    std::uint32_t height;
    // Seconds per frame as a fraction; 0/0 when the device does not say.
    std::uint32_t interval_numerator;
    std::uint32_t interval_denominator;
};

// The fastest mode whose format is accepted. Among equally fast modes the earlier accepted format
// wins, then the larger picture. Nothing when no mode is in an accepted format.
std::optional<CameraMode> fastest_camera_mode(std::span<const CameraMode> modes, std::span<const PixelFormat> accepted);

}  // namespace tavrin::platform
