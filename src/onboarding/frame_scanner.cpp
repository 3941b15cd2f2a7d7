#include "onboarding/frame_scanner.h"

#include <algorithm>

namespace tavrin {

Result<std::vector<std::string>> FrameScanner::scan(const CameraFrame& frame) {
    const bool halved = std::min(frame.width, frame.height) >= half_size_pass_from;
    if (halved && decode_to_half_grey(frame, half_)) {
        // The reader's own smaller copies of the half picture are too coarse to pay for themselves.
        auto payloads = detector_.decode_all(half_, QrDetector::Downscaled::NotTried);
        if (!payloads.empty()) return payloads;
    }
    TRY_VOID(decode_to_grey(frame, full_));
    // The reader's own smaller copies stay on here: at a third of a 1080p frame they read
    // low-contrast codes that neither the half nor the full picture gives.
    return detector_.decode_all(full_);
}

}  // namespace tavrin
