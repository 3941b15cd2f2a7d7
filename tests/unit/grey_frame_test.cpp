#include <gtest/gtest.h>

#include "../support/scan_images.h"
#include "onboarding/grey_frame.h"

namespace tavrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct YuvCase {
    std::uint8_t y, u, v;
};

class LumaAsItIs : public ::testing::TestWithParam<YuvCase> {};

// The grey of YUYV and NV12 is their Y byte: no range expansion, no chroma.
TEST_P(LumaAsItIs, WhateverTheChroma) {
    const auto& c = GetParam();
    for (const CameraFrame& frame : {CameraFrame{2, 2, PixelFormat::Yuyv, {c.y, c.u, c.y, c.v, c.y, c.u, c.y, c.v}},
                                     CameraFrame{2, 2, PixelFormat::Nv12, {c.y, c.y, c.y, c.y, c.u, c.v}}}) {
        auto grey = decode_to_grey(frame);
        ASSERT_TRUE(grey) << grey.error().text();
        EXPECT_EQ(grey->pixels, Bytes(4, c.y)) << to_string(frame.format);
    }
}

INSTANTIATE_TEST_SUITE_P(KnownPixels, LumaAsItIs,
                         ::testing::Values(YuvCase{16, 128, 128},    // studio black
                                           YuvCase{235, 128, 128},   // studio white
                                           YuvCase{0, 128, 128},     // below black
                                           YuvCase{255, 128, 128},   // above white
                                           YuvCase{17, 128, 128},    // one above black
                                           YuvCase{128, 128, 255},   // V at its top
                                           YuvCase{100, 100, 150},   // U and V differ
                                           YuvCase{100, 150, 100},   // swapped
                                           YuvCase{81, 90, 240},     // red
                                           YuvCase{41, 240, 110}));  // blue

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
        // Y0 U Y1 V: the luma is every second byte.
        LayoutCase{"Yuyv", {2, 2, PixelFormat::Yuyv, {16, 128, 235, 128, 100, 100, 17, 150}}, {16, 235, 100, 17}},
        // The luma plane comes first; the chroma rows after it are not read.
        LayoutCase{"Nv12",
                   {4, 4, PixelFormat::Nv12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,  //
                                              100, 150, 128, 128, 128, 128, 100, 150}},
                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        LayoutCase{"Gray", {3, 1, PixelFormat::Gray, {0, 7, 255}}, {0, 7, 255}},
        LayoutCase{"RawRgb", {2, 1, PixelFormat::RawRgb, {10, 20, 31, 255, 255, 254}}, {20, 254}},
        LayoutCase{"RawBgr", {2, 1, PixelFormat::RawBgr, {31, 20, 10, 0, 0, 2}}, {20, 0}},
        // Data beyond width × height is cut off.
        LayoutCase{"GrayLongerIsCropped", {2, 2, PixelFormat::Gray, {1, 2, 3, 4, 5, 6}}, {1, 2, 3, 4}},
        LayoutCase{"YuyvLongerIsCropped", {1, 1, PixelFormat::Yuyv, {235, 128, 16, 128}}, {235}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GreyFromMjpeg, TakesTheJpegLuma) {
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

// A 5×3 picture whose pixel at (x, y) is 10·y + x + 5.
testing::GreyCanvas numbered_canvas() {
    testing::GreyCanvas canvas(5, 3);
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 5; ++x) canvas.pixels[y * 5 + x] = static_cast<std::uint8_t>(10 * y + x + 5);
    return canvas;
}

CameraFrame yuyv_of(const testing::GreyCanvas& canvas) {  // Y taken as the grey itself
    CameraFrame frame{canvas.width, canvas.height, PixelFormat::Yuyv, {}};
    for (std::uint8_t g : canvas.pixels) frame.bytes.insert(frame.bytes.end(), {g, 128});
    frame.bytes.resize(frame.bytes.size() + frame.bytes.size() % 4, 128);  // whole Y U Y V groups
    return frame;
}

CameraFrame rgb_of(const testing::GreyCanvas& canvas) {
    CameraFrame frame{canvas.width, canvas.height, PixelFormat::RawRgb, {}};
    for (std::uint8_t g : canvas.pixels) frame.bytes.insert(frame.bytes.end(), {std::uint8_t(g + 1), g, std::uint8_t(g - 1)});
    return frame;
}

// Every second pixel of every second row, the odd last column and row included.
TEST(HalfGrey, TakesEverySecondPixelOfEverySecondRow) {
    const auto canvas = numbered_canvas();
    for (const CameraFrame& frame : {testing::gray_frame(canvas), yuyv_of(canvas), rgb_of(canvas)}) {
        GreyFrame half;
        ASSERT_TRUE(decode_to_half_grey(frame, half)) << to_string(frame.format);
        EXPECT_EQ(half.width, 3u);
        EXPECT_EQ(half.height, 2u);
        EXPECT_EQ(half.pixels, (Bytes{5, 7, 9, 25, 27, 29})) << to_string(frame.format);
    }
}

TEST(HalfGrey, Nv12ReadsOnlyItsLumaPlane) {
    GreyFrame half;
    ASSERT_TRUE(decode_to_half_grey({4, 2, PixelFormat::Nv12, {1, 2, 3, 4, 5, 6, 7, 8, 200, 200, 200, 200}}, half));
    EXPECT_EQ(half.pixels, (Bytes{1, 3}));
}

TEST(HalfGrey, MjpegIsScaledWhileDecoding) {
    testing::GreyCanvas canvas(32, 18, 255);
    for (std::uint32_t y = 0; y < 18; ++y)
        for (std::uint32_t x = 0; x < 16; ++x) canvas.pixels[y * 32 + x] = 0;
    GreyFrame half;
    ASSERT_TRUE(decode_to_half_grey(testing::mjpeg_frame(canvas, 100), half));
    EXPECT_EQ(half.width, 16u);
    EXPECT_EQ(half.height, 9u);
    ASSERT_EQ(half.pixels.size(), 16u * 9u);
    EXPECT_LE(half.pixels[0], 3);      // black half
    EXPECT_GE(half.pixels[15], 252);  // white half
}

// The buffer is reused: a smaller frame after a larger one leaves nothing of the larger behind.
TEST(HalfGrey, ReusedPictureTakesEachFramesSize) {
    GreyFrame half;
    ASSERT_TRUE(decode_to_half_grey(testing::gray_frame(testing::GreyCanvas(64, 48, 7)), half));
    ASSERT_TRUE(decode_to_half_grey(testing::gray_frame(numbered_canvas()), half));
    EXPECT_EQ(half.width, 3u);
    EXPECT_EQ(half.height, 2u);
    EXPECT_EQ(half.pixels, (Bytes{5, 7, 9, 25, 27, 29}));
}

// Frames the half picture cannot come from; decode_to_grey says why.
TEST(HalfGrey, RefusesWhatTheFullDecodeRejectsOrCrops) {
    const Bytes jpeg_16x16 = testing::jpeg_bytes(testing::GreyCanvas(16, 16));
    for (const CameraFrame& frame : {CameraFrame{2, 1, PixelFormat::Yuyv, Bytes(6, 16)},
                                     CameraFrame{4, 4, PixelFormat::Yuyv, Bytes(16, 16)},
                                     CameraFrame{3, 2, PixelFormat::Nv12, Bytes(9, 16)},
                                     CameraFrame{2, 2, PixelFormat::Gray, Bytes(3, 0)},
                                     CameraFrame{2, 2, PixelFormat::Mjpeg, Bytes(64, 0x55)},
                                     CameraFrame{16, 8, PixelFormat::Mjpeg, jpeg_16x16},   // cropped by the full decode
                                     CameraFrame{16, 17, PixelFormat::Mjpeg, jpeg_16x16}}) {
        GreyFrame half;
        EXPECT_FALSE(decode_to_half_grey(frame, half)) << to_string(frame.format) << " " << frame.width << "x"
                                                        << frame.height;
    }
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
