/*
 * Checks QR reading on drawn pictures instead of camera input. The tests paint symbols on a grey
 * canvas, wrap it as a camera frame and pass it through decode, which converts it to grey and asks
 * the detector for its payloads. Results are compared as whole lists, so a missing, extra or
 * misplaced code fails.
 */
#include <gtest/gtest.h>

#include "../support/scan_images.h"
#include "onboarding/grey_frame.h"
#include "onboarding/qr_detector.h"

namespace tavrin {
namespace {

using testing::GreyCanvas;

// A failed conversion is recorded as a test failure and gives an empty list, so the error is never
// dereferenced.
std::vector<std::string> decode(const QrDetector& detector, const CameraFrame& frame) {
    auto grey = decode_to_grey(frame);
    EXPECT_TRUE(grey) << grey.error().text();
    return grey ? detector.decode_all(*grey) : std::vector<std::string>{};
}

TEST(QrDetector, PayloadIsTheRawBytes) {
    std::string every_byte;
    for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
    const QrDetector detector;
    // NUL and invalid UTF-8 are included: a payload is bytes, not text.
    for (const std::string& payload : {every_byte, std::string("{\"name\":\"Zoë 東京\"}"), std::string("\xff\xfe")}) {
        EXPECT_EQ(decode(detector, testing::gray_frame(testing::qr_canvas(payload))),
                  std::vector<std::string>{payload});
    }
}

TEST(QrDetector, FindsNothingInABlankFrame) {
    const QrDetector detector;
    EXPECT_TRUE(decode(detector, testing::gray_frame(GreyCanvas(64, 48))).empty());
    EXPECT_TRUE(detector.decode_all(GreyFrame{}).empty());
}

TEST(QrDetector, TwoCodesComeLeftThenRight) {
    GreyCanvas canvas(480, 200);
    canvas.draw_qr("[\"left\"]", 20, 20, 4);
    canvas.draw_qr("[\"right\"]", 260, 20, 4);
    const QrDetector detector;
    EXPECT_EQ(decode(detector, testing::gray_frame(canvas)), (std::vector<std::string>{"[\"left\"]", "[\"right\"]"}));
}

TEST(QrDetector, ReadsEveryCameraFormat) {
    // The long payload makes a dense symbol, which must also survive JPEG's lossy coding.
    const std::string payload(700, 'x');
    GreyCanvas canvas(640, 480);
    canvas.draw_qr(payload, 100, 40, 4);
    const QrDetector detector;  // one detector serves every frame
    for (const CameraFrame& frame : {testing::mjpeg_frame(canvas), testing::yuyv_frame(canvas),
                                     testing::nv12_frame(canvas), testing::gray_frame(canvas)}) {
        EXPECT_EQ(decode(detector, frame), std::vector<std::string>{payload}) << to_string(frame.format);
    }
}

}  // namespace
}  // namespace tavrin
