/*
 * Runs zxing-cpp over a grey frame, limited to QR codes by hints set once at construction, and
 * returns the payloads as raw bytes.
 */
#include "onboarding/qr_detector.h"

#include <ZXing/ReadBarcode.h>

namespace tavrin {

struct QrDetector::Settings {
    ZXing::DecodeHints hints;
};

QrDetector::QrDetector() : settings_(std::make_unique<Settings>()) {
    settings_->hints.setFormats(ZXing::BarcodeFormat::QRCode);
}

QrDetector::~QrDetector() = default;

std::vector<std::string> QrDetector::decode_all(const GreyFrame& frame) const {
    std::vector<std::string> payloads;
    if (frame.width == 0 || frame.height == 0) return payloads;
    // The view only points at the frame's pixels, so the frame must stay alive and unchanged while
    // it is read.
    const ZXing::ImageView view(frame.pixels.data(), static_cast<int>(frame.width), static_cast<int>(frame.height),
                                ZXing::ImageFormat::Lum);
    try {
        for (const ZXing::Result& code : ZXing::ReadBarcodes(view, settings_->hints)) {
            if (!code.isValid()) continue;
            const ZXing::ByteArray& bytes = code.bytes();
            // Copied by range, not as a C string, so zero bytes inside a payload survive.
            payloads.emplace_back(bytes.begin(), bytes.end());
        }
    } catch (const std::exception&) {
        // A frame the detector cannot work on holds no readable code.
    }
    return payloads;
}

}  // namespace tavrin
