#pragma once
// Test helper: renders an SVG picture with rsvg-convert and reads every QR code in it with zxing,
// giving back the codes' exact payload bytes.

#include <ZXing/ReadBarcode.h>

#include <filesystem>
#include <string>
#include <vector>

#include "svg_render.h"

namespace tavrin::testing {

inline std::vector<std::string> read_qr_codes_in_svg(const std::filesystem::path& svg) {
    const GreyPicture grey = render_svg_grey(svg);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    std::vector<std::string> payloads;
    for (const auto& code : ZXing::ReadBarcodes(
             ZXing::ImageView(grey.pixels.data(), static_cast<int>(grey.width), static_cast<int>(grey.height),
                              ZXing::ImageFormat::Lum),
             hints))
        if (code.isValid()) payloads.emplace_back(code.bytes().begin(), code.bytes().end());
    return payloads;
}

}  // namespace tavrin::testing
