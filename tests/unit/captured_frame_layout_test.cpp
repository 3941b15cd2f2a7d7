#include <gtest/gtest.h>

#include "platform/captured_frame_layout.h"

namespace tavrin::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct LayoutCase {
    const char* name;
    Bytes buffer;
    PixelFormat format;
    std::uint32_t width, height, bytes_per_line;
    Bytes packed;
};

class PackedFrame : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PackedFrame, KeepsOnlyTheImageRows) {
    const auto& c = GetParam();
    EXPECT_EQ(packed_frame_bytes(c.buffer, c.format, c.width, c.height, c.bytes_per_line), c.packed);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PackedFrame,
    ::testing::Values(
        LayoutCase{"MjpegAsIs", {1, 2, 3, 4, 5}, PixelFormat::Mjpeg, 640, 480, 0, {1, 2, 3, 4, 5}},
        LayoutCase{"NoPadding", {1, 2, 3, 4, 5, 6, 7, 8}, PixelFormat::Yuyv, 2, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8}},
        LayoutCase{"StrideUnset", {1, 2, 3, 4}, PixelFormat::Gray, 2, 2, 0, {1, 2, 3, 4}},
        // Two padding bytes after each 4-byte YUYV row.
        LayoutCase{"RowPadding", {1, 2, 3, 4, 0, 0, 5, 6, 7, 8, 0, 0}, PixelFormat::Yuyv, 2, 2, 6,
                   {1, 2, 3, 4, 5, 6, 7, 8}},
        // NV12 2×2 with stride 3: two luma rows then one chroma row, then spare bytes.
        LayoutCase{"Nv12PlanesWithStrideAndTail", {1, 2, 0, 3, 4, 0, 5, 6, 0, 9, 9, 9}, PixelFormat::Nv12, 2, 2, 3,
                   {1, 2, 3, 4, 5, 6}},
        LayoutCase{"SpareBytesAfterImage", {1, 2, 3, 4, 5, 6, 7}, PixelFormat::RawRgb, 2, 1, 6, {1, 2, 3, 4, 5, 6}},
        // Only complete rows of a short buffer: the decoder then reports the frame as too short.
        LayoutCase{"ShortBuffer", {1, 2, 0, 3}, PixelFormat::Gray, 2, 2, 3, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// A mode far larger than the buffer (found by fuzzing: 65535 × 65535 reserved 4 GB for a buffer
// of a few bytes).
TEST(PackedFrameMemory, NeverReservesMoreThanTheBufferHolds) {
    const Bytes buffer(64, 7);
    for (PixelFormat format : {PixelFormat::Yuyv, PixelFormat::Nv12, PixelFormat::Gray, PixelFormat::RawRgb}) {
        auto packed = packed_frame_bytes(buffer, format, 65535, 65535, 0);
        EXPECT_TRUE(packed.empty()) << to_string(format);
        EXPECT_LE(packed.capacity(), buffer.size()) << to_string(format);
    }
}

}  // namespace
}  // namespace tavrin::platform
