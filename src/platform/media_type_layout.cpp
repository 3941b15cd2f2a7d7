#include "platform/media_type_layout.h"

#include <algorithm>
#include <cstdlib>

namespace tavrin::platform {
namespace {

// Direct3D format numbers that Media Foundation uses as the subtypes of uncompressed RGB and grey.
constexpr std::uint32_t d3d_rgb24 = 20;   // B, G, R
constexpr std::uint32_t d3d_argb32 = 21;  // B, G, R, A
constexpr std::uint32_t d3d_xrgb32 = 22;  // B, G, R, unused
constexpr std::uint32_t d3d_l8 = 50;

struct SubtypeForm {
    std::uint32_t subtype;
    PixelFormat format;
    std::uint32_t pixel_bytes;
    bool dword_rows;  // RGB rows are padded to 4 bytes
};

constexpr SubtypeForm subtype_forms[] = {
    {fourcc("MJPG"), PixelFormat::Mjpeg, 0, false}, {fourcc("YUY2"), PixelFormat::Yuyv, 2, false},
    {fourcc("NV12"), PixelFormat::Nv12, 1, false},  {d3d_l8, PixelFormat::Gray, 1, false},
    {d3d_rgb24, PixelFormat::RawBgr, 3, true},      {d3d_xrgb32, PixelFormat::RawBgr, 4, true},
    {d3d_argb32, PixelFormat::RawBgr, 4, true},
};

// NV12's chroma plane follows the luma plane with the same stride and half as many rows.
std::uint64_t stored_rows(const MediaFrameLayout& layout) {
    return layout.format == PixelFormat::Nv12 ? std::uint64_t(layout.height) + layout.height / 2 : layout.height;
}

}  // namespace

std::optional<MediaFrameLayout> media_frame_layout(const VideoMediaType& type) {
    const auto form = std::find_if(std::begin(subtype_forms), std::end(subtype_forms),
                                   [&](const SubtypeForm& f) { return f.subtype == type.subtype; });
    if (form == std::end(subtype_forms) || type.width == 0 || type.height == 0) return std::nullopt;

    MediaFrameLayout layout{form->format, type.width, type.height, form->pixel_bytes, 0, false};
    if (form->format == PixelFormat::Mjpeg) return layout;
    std::uint64_t row = std::uint64_t(form->pixel_bytes) * type.width;
    if (form->dword_rows) row = (row + 3) / 4 * 4;
    std::uint64_t stride = row;
    if (type.default_stride) {
        stride = std::max<std::uint64_t>(row, std::uint64_t(std::abs(std::int64_t(*type.default_stride))));
        // Planar YUV is always stored top-down.
        layout.bottom_up = *type.default_stride < 0 && form->format != PixelFormat::Nv12;
    }
    if (stride > UINT32_MAX) return std::nullopt;
    layout.stride = static_cast<std::uint32_t>(stride);
    return layout;
}

std::vector<std::uint8_t> media_frame_bytes(std::span<const std::uint8_t> buffer, const MediaFrameLayout& layout) {
    if (layout.format == PixelFormat::Mjpeg) return {buffer.begin(), buffer.end()};
    const std::uint64_t rows = stored_rows(layout);
    const bool drop_fourth = layout.stored_pixel_bytes == 4;
    const std::uint64_t in_row = std::uint64_t(layout.stored_pixel_bytes) * layout.width;
    const std::uint64_t out_row = drop_fourth ? in_row / 4 * 3 : in_row;

    std::vector<std::uint8_t> packed;
    // The declared size can be far beyond what the buffer holds: never reserve more than is there.
    packed.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(out_row * rows, buffer.size())));
    for (std::uint64_t row = 0; row < rows; ++row) {
        const std::uint64_t start = (layout.bottom_up ? rows - 1 - row : row) * layout.stride;
        if (start + in_row > buffer.size()) break;
        const auto from = buffer.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(in_row));
        if (!drop_fourth) {
            packed.insert(packed.end(), from.begin(), from.end());
            continue;
        }
        for (std::size_t pixel = 0; pixel < from.size(); pixel += 4)
            packed.insert(packed.end(), from.begin() + static_cast<std::ptrdiff_t>(pixel),
                          from.begin() + static_cast<std::ptrdiff_t>(pixel + 3));
    }
    return packed;
}

}  // namespace tavrin::platform
