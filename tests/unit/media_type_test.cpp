// A Media Foundation camera's media types: which the scanner reads and how, and which is chosen.

#include <gtest/gtest.h>

#include "platform/media_type_choice.h"
#include "platform/media_type_layout.h"

namespace tavrin::platform {
namespace {

using F = PixelFormat;
using Bytes = std::vector<std::uint8_t>;
using L = MediaFrameLayout;

// Direct3D format numbers of the uncompressed subtypes.
constexpr std::uint32_t rgb24 = 20, argb32 = 21, rgb32 = 22, rgb565 = 23, l8 = 50;

VideoMediaType type(std::uint32_t subtype, std::uint32_t width, std::uint32_t height,
                    std::optional<std::int32_t> stride = std::nullopt, std::uint32_t fps_numerator = 30,
                    std::uint32_t fps_denominator = 1) {
    return {subtype, width, height, stride, fps_numerator, fps_denominator};
}

struct LayoutCase {
    const char* name;
    VideoMediaType type;
    std::optional<MediaFrameLayout> layout;
};

class MediaLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MediaLayout, FollowsTheSubtypeAndStride) {
    EXPECT_EQ(media_frame_layout(GetParam().type), GetParam().layout);
}

INSTANTIATE_TEST_SUITE_P(
    Types, MediaLayout,
    ::testing::Values(
        LayoutCase{"Mjpeg", type(fourcc("MJPG"), 1280, 720), L{F::Mjpeg, 1280, 720, 0, 0, false}},
        LayoutCase{"Yuy2NoStride", type(fourcc("YUY2"), 640, 480), L{F::Yuyv, 640, 480, 2, 1280, false}},
        LayoutCase{"Nv12PaddedStride", type(fourcc("NV12"), 638, 480, 640), L{F::Nv12, 638, 480, 1, 640, false}},
        // Planar YUV has no bottom-up form: the sign is not followed.
        LayoutCase{"Nv12NegativeStride", type(fourcc("NV12"), 640, 480, -640), L{F::Nv12, 640, 480, 1, 640, false}},
        LayoutCase{"L8", type(l8, 4, 4), L{F::Gray, 4, 4, 1, 4, false}},
        // 24-bit RGB is stored B, G, R; without a stride its rows are padded to 4 bytes.
        LayoutCase{"Rgb24RowsPadded", type(rgb24, 3, 2), L{F::RawBgr, 3, 2, 3, 12, false}},
        LayoutCase{"Rgb24BottomUp", type(rgb24, 4, 2, -12), L{F::RawBgr, 4, 2, 3, 12, true}},
        LayoutCase{"Rgb32", type(rgb32, 2, 2, 8), L{F::RawBgr, 2, 2, 4, 8, false}},
        LayoutCase{"Argb32BottomUp", type(argb32, 2, 2, -8), L{F::RawBgr, 2, 2, 4, 8, true}},
        // A stride shorter than the row's pixels cannot be: the rows are taken as packed.
        LayoutCase{"StrideShorterThanRow", type(fourcc("YUY2"), 4, 1, 4), L{F::Yuyv, 4, 1, 2, 8, false}},
        LayoutCase{"H264", type(fourcc("H264"), 1920, 1080), std::nullopt},
        LayoutCase{"I420", type(fourcc("I420"), 640, 480), std::nullopt},
        LayoutCase{"Rgb565", type(rgb565, 640, 480), std::nullopt},
        LayoutCase{"SubtypeOutsideTheVideoBase", type(0, 640, 480), std::nullopt},
        LayoutCase{"NoPictureSize", type(fourcc("MJPG"), 0, 0), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct FrameCase {
    const char* name;
    VideoMediaType type;
    Bytes buffer;
    Bytes packed;
};

class MediaFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(MediaFrame, GivesTheRowsFromTheTopWithoutPadding) {
    const auto& c = GetParam();
    const auto layout = media_frame_layout(c.type);
    ASSERT_TRUE(layout);
    EXPECT_EQ(media_frame_bytes(c.buffer, *layout), c.packed);
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, MediaFrame,
    ::testing::Values(
        FrameCase{"MjpegAsIs", type(fourcc("MJPG"), 640, 480), {0xff, 0xd8, 1, 2}, {0xff, 0xd8, 1, 2}},
        FrameCase{"PaddedRows", type(fourcc("YUY2"), 2, 2, 6), {1, 2, 3, 4, 0, 0, 5, 6, 7, 8, 0, 0},
                  {1, 2, 3, 4, 5, 6, 7, 8}},
        // Two luma rows, then one chroma row, each with one byte of padding.
        FrameCase{"Nv12Planes", type(fourcc("NV12"), 2, 2, 3), {1, 2, 0, 3, 4, 0, 5, 6, 0}, {1, 2, 3, 4, 5, 6}},
        FrameCase{"BottomUpRowsTurned", type(rgb24, 1, 3, -4), {7, 8, 9, 0, 4, 5, 6, 0, 1, 2, 3, 0},
                  {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        FrameCase{"Rgb32FourthByteDropped", type(rgb32, 2, 1), {1, 2, 3, 255, 4, 5, 6, 255}, {1, 2, 3, 4, 5, 6}},
        FrameCase{"Rgb32BottomUp", type(argb32, 1, 2, -4), {4, 5, 6, 9, 1, 2, 3, 9}, {1, 2, 3, 4, 5, 6}},
        // A short buffer gives the complete rows from the top; the grey decoder then rejects the
        // frame as too short.
        FrameCase{"ShortBuffer", type(l8, 2, 2, 3), {1, 2, 0, 3}, {1, 2}},
        // Bottom-up, the top row is stored last: a short buffer has none of the picture's top.
        FrameCase{"ShortBufferBottomUp", type(rgb24, 1, 2, -4), {4, 5, 6, 0, 1}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A type declaring a picture far larger than its buffer must not make room for the declared size.
TEST(MediaFrameMemory, NeverReservesMoreThanTheBufferHolds) {
    const Bytes buffer(64, 7);
    for (const VideoMediaType& huge : {type(fourcc("NV12"), 65535, 65535), type(rgb32, 65535, 65535, -262140)}) {
        const auto packed = media_frame_bytes(buffer, *media_frame_layout(huge));
        EXPECT_TRUE(packed.empty()) << huge.subtype;
        EXPECT_LE(packed.capacity(), buffer.size()) << huge.subtype;
    }
}

struct ChoiceCase {
    const char* name;
    std::vector<VideoMediaType> types;
    std::optional<std::size_t> chosen;
};

class MediaTypeChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(MediaTypeChoice, TakesTheFastestReadableType) {
    EXPECT_EQ(fastest_media_type(GetParam().types, accepted_pixel_formats), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(
    NativeTypes, MediaTypeChoice,
    ::testing::Values(
        // Media Foundation counts frames per second, not seconds per frame.
        ChoiceCase{"RateIsFramesPerSecond",
                   {type(fourcc("MJPG"), 1280, 720, {}, 15), type(fourcc("YUY2"), 640, 480, {}, 30)}, 1},
        ChoiceCase{"FractionalRate",
                   {type(fourcc("MJPG"), 640, 480, {}, 30000, 1001), type(fourcc("NV12"), 640, 480, {}, 30)}, 1},
        // Indexes count every native type, the unreadable ones too.
        ChoiceCase{"FasterUnreadableTypesSkipped",
                   {type(fourcc("H264"), 1920, 1080, {}, 60), type(fourcc("I420"), 640, 480, {}, 60),
                    type(fourcc("YUY2"), 640, 480), type(fourcc("MJPG"), 640, 480)},
                   3},
        ChoiceCase{"FirstOfTwoEqualModes", {type(rgb32, 640, 480), type(rgb24, 640, 480)}, 0},
        ChoiceCase{"UnknownRateIsSlowest",
                   {type(fourcc("MJPG"), 1280, 720, {}, 30, 0), type(rgb24, 160, 120, {}, 5)}, 1},
        ChoiceCase{"NoneReadable", {type(fourcc("H264"), 1920, 1080)}, std::nullopt},
        ChoiceCase{"NoTypes", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin::platform
