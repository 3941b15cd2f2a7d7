#include <gtest/gtest.h>

#include "../support/scan_images.h"
#include "onboarding/frame_scanner.h"

namespace tavrin {
namespace {

using testing::GreyCanvas;

const std::string payload = "{\"seat\":\"" + std::string(300, 's') + "\"}";

GreyCanvas canvas_with_code(std::uint32_t width, std::uint32_t height, std::uint32_t scale) {
    GreyCanvas canvas(width, height, 230);
    const std::uint32_t side = testing::qr_size(payload) * scale;
    canvas.draw_qr(payload, (width - side) / 2, (height - side) / 2, scale);
    return canvas;
}

struct ScanCase {
    const char* name;
    CameraFrame frame;
};

class FrameScan : public ::testing::TestWithParam<ScanCase> {};

// One scanner for a run of frames of different sizes and formats, as a camera switching modes
// would give: its reused pictures must never carry one frame into the next.
TEST(FrameScanner, ReadsEachFrameOfARunWithOneScanner) {
    const GreyCanvas blank(1280, 720, 230);
    FrameScanner scanner;
    const std::vector<std::pair<CameraFrame, std::size_t>> run = {
        {testing::mjpeg_frame(canvas_with_code(1920, 1080, 6)), 1},
        {testing::mjpeg_frame(blank), 0},
        {testing::yuyv_frame(canvas_with_code(640, 480, 3)), 1},  // below the half-size pass
        {testing::nv12_frame(blank), 0},
        {testing::yuyv_frame(canvas_with_code(1280, 720, 4)), 1},
        {testing::gray_frame(canvas_with_code(800, 720, 1)), 1},  // too small for the half-size picture
    };
    for (std::size_t i = 0; i < run.size(); ++i) {
        auto payloads = scanner.scan(run[i].first);
        ASSERT_TRUE(payloads) << i << ": " << payloads.error().text();
        EXPECT_EQ(*payloads, std::vector<std::string>(run[i].second, payload)) << "frame " << i;
    }
}

// The half-size picture loses codes that the full one still reads: they are read all the same.
TEST_P(FrameScan, ReadsACodeTooSmallForTheHalfSizePicture) {
    GreyFrame half;
    ASSERT_TRUE(decode_to_half_grey(GetParam().frame, half));
    ASSERT_TRUE(QrDetector().decode_all(half).empty()) << "the half-size picture must not be enough here";
    FrameScanner scanner;
    auto payloads = scanner.scan(GetParam().frame);
    ASSERT_TRUE(payloads) << payloads.error().text();
    EXPECT_EQ(*payloads, std::vector<std::string>{payload});
}

INSTANTIATE_TEST_SUITE_P(
    CameraFormats, FrameScan,
    ::testing::Values(ScanCase{"Mjpeg", testing::mjpeg_frame(canvas_with_code(1280, 720, 2), 90)},
                      ScanCase{"Yuyv", testing::yuyv_frame(canvas_with_code(1280, 720, 1))},
                      ScanCase{"Nv12", testing::nv12_frame(canvas_with_code(1280, 720, 1))},
                      ScanCase{"Gray", testing::gray_frame(canvas_with_code(1280, 720, 1))}),
    [](const auto& info) { return std::string(info.param.name); });

// A large frame that does not fit its format fails as decode_to_grey fails, not as "no code".
TEST(FrameScanner, BadLargeFrameIsTheDecodeError) {
    FrameScanner scanner;
    const CameraFrame short_yuyv{1280, 720, PixelFormat::Yuyv, std::vector<std::uint8_t>(1280 * 720, 16)};
    auto payloads = scanner.scan(short_yuyv);
    ASSERT_FALSE(payloads);
    EXPECT_NE(payloads.error().text().find("decoded to only 460800 pixels"), std::string::npos)
        << payloads.error().text();
    const CameraFrame not_jpeg{1920, 1080, PixelFormat::Mjpeg, std::vector<std::uint8_t>(64, 0x55)};
    payloads = scanner.scan(not_jpeg);
    ASSERT_FALSE(payloads);
    EXPECT_NE(payloads.error().text().find("MJPEG decode failed: Not a JPEG"), std::string::npos)
        << payloads.error().text();
}

}  // namespace
}  // namespace tavrin
