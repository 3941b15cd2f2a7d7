#pragma once
// Test helper: renders an SVG picture with rsvg-convert and reads every QR code in it with the
// program's own QR detector, giving back the codes' exact payload bytes.

#include <filesystem>
#include <string>
#include <vector>

#include "onboarding/qr_detector.h"
#include "svg_render.h"

namespace tavrin::testing {

inline std::vector<std::string> read_qr_codes_in_svg(const std::filesystem::path& svg) {
    GreyPicture grey = render_svg_grey(svg);
    return QrDetector().decode_all(GreyFrame{grey.width, grey.height, std::move(grey.pixels)});
}

}  // namespace tavrin::testing
