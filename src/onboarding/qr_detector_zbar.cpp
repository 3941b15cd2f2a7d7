// QrDetector over zbar, built only to compare readers (TAVRIN_QR_READER=zbar). zbar has no smaller
// copies of its own: the Downscaled hint changes nothing here.

#include <zbar.h>

#include <memory>

#include "onboarding/qr_detector.h"

namespace tavrin {
namespace {

struct ScannerDeleter {
    void operator()(zbar::zbar_image_scanner_t* s) const { zbar::zbar_image_scanner_destroy(s); }
};
struct ImageDeleter {
    void operator()(zbar::zbar_image_t* i) const { zbar::zbar_image_destroy(i); }
};

}  // namespace

// One scanner serves every decode_all call of a detector and is destroyed with it.
struct QrDetector::ReaderState {
    std::unique_ptr<zbar::zbar_image_scanner_t, ScannerDeleter> scanner{zbar::zbar_image_scanner_create()};
};

QrDetector::QrDetector() : reader_(std::make_unique<ReaderState>()) {
    zbar::zbar_image_scanner_t* scanner = reader_->scanner.get();
    // ZBAR_NONE addresses every symbology, so this call turns all of them off and the next turns
    // QR codes back on. In the other order no code would be read.
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // The payload's bytes as they are, not converted to text.
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
}

QrDetector::~QrDetector() = default;

std::vector<std::string> QrDetector::decode_all(const GreyFrame& frame, Downscaled) const {
    std::vector<std::string> payloads;
    if (frame.width == 0 || frame.height == 0 || !reader_->scanner) return payloads;
    const std::unique_ptr<zbar::zbar_image_t, ImageDeleter> image(zbar::zbar_image_create());
    // Y800 is plain 8-bit grey, one byte for each pixel, row after row.
    zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image.get(), frame.width, frame.height);
    // The null cleanup handler leaves the pixels with the frame: zbar reads them in place and does
    // not free them, so the frame must outlive the image.
    zbar::zbar_image_set_data(image.get(), frame.pixels.data(), frame.pixels.size(), nullptr);
    // A negative result is an error and 0 means no symbol; both give an empty list.
    if (zbar::zbar_scan_image(reader_->scanner.get(), image.get()) <= 0) return payloads;
    for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(image.get()); symbol;
         symbol = zbar::zbar_symbol_next(symbol)) {
        // The length is passed because a binary payload can hold NUL bytes. The data belongs to
        // the image, so it is copied before the image is destroyed.
        payloads.emplace_back(zbar::zbar_symbol_get_data(symbol), zbar::zbar_symbol_get_data_length(symbol));
    }
    return payloads;
}

}  // namespace tavrin
