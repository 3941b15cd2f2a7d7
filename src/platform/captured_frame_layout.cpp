#include "platform/captured_frame_layout.h"

#include <algorithm>
#include <optional>

namespace tavrin::platform {
namespace {

struct Layout {
    std::size_t row_bytes;
    std::size_t rows;
};

// NV12's chroma plane follows the luma plane with the same stride and half as many rows.
std::optional<Layout> packed_layout(PixelFormat format, std::uint32_t width, std::uint32_t height) {
    switch (format) {
        case PixelFormat::Mjpeg: return std::nullopt;
        case PixelFormat::Yuyv: return Layout{std::size_t(width) * 2, height};
        case PixelFormat::Nv12: return Layout{width, std::size_t(height) + height / 2};
        case PixelFormat::Gray: return Layout{width, height};
        case PixelFormat::RawRgb:
        case PixelFormat::RawBgr: return Layout{std::size_t(width) * 3, height};
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::uint8_t> packed_frame_bytes(std::span<const std::uint8_t> buffer, PixelFormat format,
                                             std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_line) {
    const auto layout = packed_layout(format, width, height);
    if (!layout) return {buffer.begin(), buffer.end()};
    const std::size_t stride = std::max<std::size_t>(bytes_per_line, layout->row_bytes);
    std::vector<std::uint8_t> packed;
    // The declared size can be far beyond what the buffer holds: never reserve more than is there.
    packed.reserve(std::min(layout->row_bytes * layout->rows, buffer.size()));
    for (std::size_t row = 0; row < layout->rows && row * stride + layout->row_bytes <= buffer.size(); ++row) {
        const auto start = buffer.begin() + static_cast<std::ptrdiff_t>(row * stride);
        packed.insert(packed.end(), start, start + static_cast<std::ptrdiff_t>(layout->row_bytes));
    }
    return packed;
}

}  // namespace tavrin::platform
