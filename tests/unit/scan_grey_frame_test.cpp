#include <gtest/gtest.h>

#include "../support/scan_images.h"
#include "onboarding/grey_frame.h"

namespace tavrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct YuvCase {
    std::uint8_t y, u, v, grey;
};

class YuvToGrey : public ::testing::TestWithParam<YuvCase> {};

// Expected values worked out by hand from the studio-range formulas.
TEST_P(YuvToGrey, FollowsTheFixedPointFormulas) {
    const auto& c = GetParam();
    EXPECT_EQ(grey_from_yuv(c.y, c.u, c.v), c.grey);
}

INSTANTIATE_TEST_SUITE_P(KnownPixels, YuvToGrey,
                         ::testing::Values(YuvCase{16, 128, 128, 0},     // studio black
                                           YuvCase{235, 128, 128, 255},  // studio white
                                           YuvCase{0, 128, 128, 0},      // below black: negative, clamped
                                           YuvCase{255, 128, 128, 255},  // above white: clamped
                                           YuvCase{17, 128, 128, 1},     // the +128 rounding term
                                           YuvCase{100, 128, 128, 98},
                                           YuvCase{100, 100, 150, 88},   // all three channels differ
                                           YuvCase{100, 150, 100, 102},  // U and V swapped differs
                                           YuvCase{128, 128, 255, 137},  // R clamped high
                                           YuvCase{81, 90, 240, 85},     // red: G and B clamped low
                                           YuvCase{41, 240, 110, 85}));  // blue

struct LayoutCase {
    const char* name;
    CameraFrame frame;
    Bytes grey;
};

class GreyLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GreyLayout, PlacesEachPixel) {
    const auto& c = GetParam();
    auto grey = decode_to_grey(c.frame);
    ASSERT_TRUE(grey) << grey.error().text();
    EXPECT_EQ(grey->width, c.frame.width);
    EXPECT_EQ(grey->height, c.frame.height);
    EXPECT_EQ(grey->pixels, c.grey);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, GreyLayout,
    ::testing::Values(
        // Y0 U Y1 V: both pixels share the pair's chroma.
        LayoutCase{"Yuyv", {2, 2, PixelFormat::Yuyv, {16, 128, 235, 128, 100, 100, 17, 150}}, {0, 255, 88, 12}},
        // Chroma rows at half height: the lower 2×2 blocks use the second U,V row.
        LayoutCase{"Nv12",
                   {4, 4, PixelFormat::Nv12, {100, 100, 100, 100, 100, 100, 100, 100,  //
                                              100, 100, 100, 100, 100, 100, 100, 100,  //
                                              100, 150, 128, 128, 128, 128, 100, 150}},
                   {88, 88, 98, 98, 88, 88, 98, 98, 98, 98, 88, 88, 98, 98, 88, 88}},
        LayoutCase{"Gray", {3, 1, PixelFormat::Gray, {0, 7, 255}}, {0, 7, 255}},
        LayoutCase{"RawRgb", {2, 1, PixelFormat::RawRgb, {10, 20, 31, 255, 255, 254}}, {20, 254}},
        LayoutCase{"RawBgr", {2, 1, PixelFormat::RawBgr, {31, 20, 10, 0, 0, 2}}, {20, 0}},
        // Data beyond width × height is cut off.
        LayoutCase{"GrayLongerIsCropped", {2, 2, PixelFormat::Gray, {1, 2, 3, 4, 5, 6}}, {1, 2, 3, 4}},
        LayoutCase{"YuyvLongerIsCropped", {1, 1, PixelFormat::Yuyv, {235, 128, 16, 128}}, {255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GreyFromMjpeg, AveragesTheDecodedRgb) {
    testing::GreyCanvas canvas(16, 8, 255);
    for (std::uint32_t x = 0; x < 8; ++x)
        for (std::uint32_t y = 0; y < 8; ++y) canvas.pixels[y * 16 + x] = 0;
    auto grey = decode_to_grey(testing::mjpeg_frame(canvas, 100));
    ASSERT_TRUE(grey) << grey.error().text();
    ASSERT_EQ(grey->pixels.size(), 16u * 8u);
    EXPECT_LE(grey->pixels[0], 3);      // black half
    EXPECT_GE(grey->pixels[15], 252);  // white half
}

TEST(GreyFromMjpeg, ImageLargerThanDeclaredIsCropped) {
    testing::GreyCanvas canvas(16, 16, 255);
    auto frame = testing::mjpeg_frame(canvas);
    frame.height = 8;
    auto grey = decode_to_grey(frame);
    ASSERT_TRUE(grey) << grey.error().text();
    EXPECT_EQ(grey->pixels.size(), 16u * 8u);
}

// The same JPEG with other dimensions in its frame header: the scan data is far too short for
// them, which libjpeg makes up for with grey.
Bytes jpeg_declaring(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] != 0xFF || jpeg[i + 1] != 0xC0) continue;  // baseline frame header
        jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
        jpeg[i + 6] = static_cast<std::uint8_t>(height);
        jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
        jpeg[i + 8] = static_cast<std::uint8_t>(width);
        return jpeg;
    }
    throw std::runtime_error("no baseline frame header");
}

// Found by fuzzing: a frame of a few hundred bytes whose header claims 65000 × 65000 made the
// decoder allocate 12 GB for the whole image, however small the frame's own size.
TEST(GreyFromMjpeg, DecodesOnlyTheRowsTheFrameSizeNeeds) {
    CameraFrame frame = testing::mjpeg_frame(testing::GreyCanvas(16, 16, 255));
    frame.bytes = jpeg_declaring(frame.bytes, 65000, 65000);
    auto grey = decode_to_grey(frame);
    ASSERT_TRUE(grey) << grey.error().text();
    EXPECT_EQ(grey->pixels.size(), 16u * 16u);
}

struct BadFrameCase {
    const char* name;
    CameraFrame frame;
    const char* message;
};

class BadFrame : public ::testing::TestWithParam<BadFrameCase> {};

TEST_P(BadFrame, IsADecodeError) {
    const auto& c = GetParam();
    auto grey = decode_to_grey(c.frame);
    ASSERT_FALSE(grey);
    EXPECT_EQ(grey.error().kind(), Error::Kind::Component);
    EXPECT_NE(grey.error().text().find(c.message), std::string::npos) << grey.error().text();
}

const Bytes jpeg_16x16 = testing::jpeg_bytes(testing::GreyCanvas(16, 16));

INSTANTIATE_TEST_SUITE_P(
    SizeRules, BadFrame,
    ::testing::Values(
        BadFrameCase{"YuyvNotMultipleOf4", {2, 1, PixelFormat::Yuyv, Bytes(10, 16)}, "not a multiple of 4"},
        BadFrameCase{"YuyvShort", {4, 4, PixelFormat::Yuyv, Bytes(16, 16)}, "decoded to only 8 pixels"},
        BadFrameCase{"Nv12OddWidth", {3, 2, PixelFormat::Nv12, Bytes(9, 16)}, "odd dimension"},
        BadFrameCase{"Nv12OddHeight", {2, 3, PixelFormat::Nv12, Bytes(9, 16)}, "odd dimension"},
        BadFrameCase{"Nv12ExtraBytes", {2, 2, PixelFormat::Nv12, Bytes(7, 16)}, "needs 6 bytes, got 7"},
        BadFrameCase{"Nv12Short", {2, 2, PixelFormat::Nv12, Bytes(5, 16)}, "needs 6 bytes, got 5"},
        BadFrameCase{"GrayShort", {2, 2, PixelFormat::Gray, Bytes(3, 0)}, "GRAY frame of 2x2 decoded to only 3"},
        BadFrameCase{"RgbShort", {2, 1, PixelFormat::RawRgb, Bytes(5, 0)}, "decoded to only 1"},
        BadFrameCase{"MjpegEmpty", {2, 2, PixelFormat::Mjpeg, {}}, "MJPEG decode failed"},
        BadFrameCase{"MjpegNotJpeg", {2, 2, PixelFormat::Mjpeg, Bytes(64, 0x55)}, "MJPEG decode failed: Not a JPEG"},
        BadFrameCase{"MjpegSmallerThanDeclared", {16, 17, PixelFormat::Mjpeg, jpeg_16x16}, "decoded to only 256"},
        BadFrameCase{"MjpegSizeBeyondAnyCamera",
                     {65000, 65000, PixelFormat::Mjpeg, jpeg_declaring(jpeg_16x16, 65000, 65000)},
                     "MJPEG frame of 65000x65000 is larger than 7680x4320"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin
