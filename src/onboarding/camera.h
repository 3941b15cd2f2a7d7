#pragma once
// The camera as the scanning flow sees it: open camera 0 with a format request, open its stream,
// grab frames one at a time. Releasing is destruction: dropping the Camera stops capture and
// frees the device.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/error.h"
#include "onboarding/pixel_format.h"

namespace tavrin {

// What to ask of the camera: the mode with the highest frame rate at any resolution, among the
// accepted pixel formats.
struct CameraFormatRequest {
    std::span<const PixelFormat> accepted = accepted_pixel_formats;
};

// One captured frame as the camera delivered it.
struct CameraFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelFormat format = PixelFormat::Gray;
    std::vector<std::uint8_t> bytes;
};

class Camera {
public:
    virtual ~Camera() = default;
    virtual Result<void> open_stream() = 0;
    // Blocks until the next frame arrives.
    virtual Result<CameraFrame> grab_frame() = 0;
};

class CameraOpener {
public:
    virtual ~CameraOpener() = default;
    virtual Result<std::unique_ptr<Camera>> open_camera(unsigned index, const CameraFormatRequest& request) = 0;
};

}  // namespace tavrin
