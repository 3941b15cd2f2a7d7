#pragma once
// One camera frame to the QR payloads in it, as cheaply as the frame allows. Made once per scan:
// it keeps its grey pictures between frames so that no frame-sized buffer is allocated per frame.

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "onboarding/camera.h"
#include "onboarding/grey_frame.h"
#include "onboarding/qr_detector.h"

namespace tavrin {

// Frames at least this tall and wide are first looked at in half size, a quarter of the pixels to
// search: a code held up to such a camera is mostly read there, and a smaller one falls through to
// the full frame.
inline constexpr std::uint32_t half_size_pass_from = 720;

class FrameScanner {
public:
    // The payloads of the codes read, in the detector's order (see QrDetector::decode_all). The
    // full picture is searched only when the half-size one gives nothing. A frame that does not
    // fit its format is an error, as decode_to_grey says.
    Result<std::vector<std::string>> scan(const CameraFrame& frame);

private:
    QrDetector detector_;
    GreyFrame half_;
    GreyFrame full_;
};

}  // namespace tavrin
