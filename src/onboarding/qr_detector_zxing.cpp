// QrDetector over zxing-cpp, the reader of the Linux build (TAVRIN_QR_READER=zxing).

#include "onboarding/qr_detector.h"

#include <ZXing/ReadBarcode.h>

namespace tavrin {

// Both sets of hints are prepared once, so decode_all only picks one by its Downscaled argument.
struct QrDetector::ReaderState {
    ZXing::DecodeHints with_smaller_copies;
    ZXing::DecodeHints frame_only;
};

QrDetector::QrDetector() : reader_(std::make_unique<ReaderState>()) {
    reader_->with_smaller_copies.setFormats(ZXing::BarcodeFormat::QRCode);
    // zxing-cpp tries smaller copies by default, so only this set has to switch that off.
    reader_->frame_only.setFormats(ZXing::BarcodeFormat::QRCode).setTryDownscale(false);
}

QrDetector::~QrDetector() = default;

std::vector<std::string> QrDetector::decode_all(const GreyFrame& frame, Downscaled downscaled) const {
    std::vector<std::string> payloads;
    if (frame.width == 0 || frame.height == 0) return payloads;
    // The view borrows the frame's pixels without copying them: one grey byte for each pixel, rows
    // without padding.
    const ZXing::ImageView view(frame.pixels.data(), static_cast<int>(frame.width), static_cast<int>(frame.height),
                                ZXing::ImageFormat::Lum);
    // An exception does not leave this function; payloads added before it are still returned.
    try {
        for (const ZXing::Result& code : ZXing::ReadBarcodes(
                 view, downscaled == Downscaled::AlsoTried ? reader_->with_smaller_copies : reader_->frame_only)) {
            if (!code.isValid()) continue;
            const ZXing::ByteArray& bytes = code.bytes();
            // The raw bytes, not text(), which would convert them by character set.
            payloads.emplace_back(bytes.begin(), bytes.end());
        }
    } catch (const std::exception&) {
        // A frame the detector cannot work on holds no readable code.
    }
    return payloads;
}

}  // namespace tavrin
