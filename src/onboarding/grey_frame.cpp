#include "onboarding/grey_frame.h"

#include <algorithm>
#include <string>

#include "onboarding/mjpeg_decoder.h"

namespace tavrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

Error decode_error(std::string text) { return Error::component(std::move(text)); }

std::uint8_t mean3(unsigned a, unsigned b, unsigned c) { return static_cast<std::uint8_t>((a + b + c) / 3); }

int clamp_byte(int value) { return std::clamp(value, 0, 255); }

Bytes mean_of_triples(std::span<const std::uint8_t> bytes) {
    Bytes grey(bytes.size() / 3);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = mean3(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
    return grey;
}

// 8K UHD: more than any camera mode the scanner is offered.
constexpr std::size_t largest_mjpeg_pixels = std::size_t{7680} * 4320;

// Only as much of the image as the frame's size asks for is decoded.
Result<Bytes> grey_from_mjpeg(const CameraFrame& frame) {
    const std::size_t pixels = std::size_t{frame.width} * frame.height;
    if (pixels > largest_mjpeg_pixels)
        return fail(decode_error("MJPEG frame of " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                                 " is larger than 7680x4320"));
    RgbImage image = TRY(decode_jpeg_to_rgb(frame.bytes, pixels));
    return mean_of_triples(image.rgb);
}

Result<Bytes> grey_from_yuyv(const CameraFrame& frame) {
    const auto& in = frame.bytes;
    if (in.size() % 4 != 0)
        return fail(decode_error("YUYV frame of " + std::to_string(in.size()) + " bytes is not a multiple of 4"));
    Bytes grey(in.size() / 2);
    for (std::size_t i = 0, o = 0; i < in.size(); i += 4, o += 2) {
        grey[o] = grey_from_yuv(in[i], in[i + 1], in[i + 3]);
        grey[o + 1] = grey_from_yuv(in[i + 2], in[i + 1], in[i + 3]);
    }
    return grey;
}

Result<Bytes> grey_from_nv12(const CameraFrame& frame) {
    const std::size_t w = frame.width, h = frame.height;
    if (w % 2 != 0 || h % 2 != 0)
        return fail(decode_error("NV12 frame of " + std::to_string(w) + "x" + std::to_string(h) +
                                 " has an odd dimension"));
    if (frame.bytes.size() != w * h * 3 / 2)
        return fail(decode_error("NV12 frame of " + std::to_string(w) + "x" + std::to_string(h) + " needs " +
                                 std::to_string(w * h * 3 / 2) + " bytes, got " +
                                 std::to_string(frame.bytes.size())));
    const std::uint8_t* luma = frame.bytes.data();
    const std::uint8_t* chroma = luma + w * h;  // U,V pairs, one per 2×2 block
    Bytes grey(w * h);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* uv_row = chroma + (y / 2) * w;
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t* uv = uv_row + (x / 2) * 2;
            grey[y * w + x] = grey_from_yuv(luma[y * w + x], uv[0], uv[1]);
        }
    }
    return grey;
}

Result<Bytes> grey_bytes(const CameraFrame& frame) {
    switch (frame.format) {
        case PixelFormat::Mjpeg: return grey_from_mjpeg(frame);
        case PixelFormat::Yuyv: return grey_from_yuyv(frame);
        case PixelFormat::Nv12: return grey_from_nv12(frame);
        case PixelFormat::Gray: return frame.bytes;
        case PixelFormat::RawRgb:
        case PixelFormat::RawBgr: return mean_of_triples(frame.bytes);
    }
    return fail(decode_error("unknown pixel format"));
}

}  // namespace

std::uint8_t grey_from_yuv(std::uint8_t y, std::uint8_t u, std::uint8_t v) {
    const int c = 298 * (y - 16);
    const int d = u - 128;
    const int e = v - 128;
    const int r = clamp_byte((c + 409 * e + 128) >> 8);
    const int g = clamp_byte((c - 100 * d - 208 * e + 128) >> 8);
    const int b = clamp_byte((c + 516 * d + 128) >> 8);
    return mean3(r, g, b);
}

Result<GreyFrame> decode_to_grey(const CameraFrame& frame) {
    Bytes grey = TRY(grey_bytes(frame));
    const std::size_t needed = static_cast<std::size_t>(frame.width) * frame.height;
    if (grey.size() < needed)
        return fail(decode_error(std::string(to_string(frame.format)) + " frame of " + std::to_string(frame.width) +
                                 "x" + std::to_string(frame.height) + " decoded to only " +
                                 std::to_string(grey.size()) + " pixels"));
    grey.resize(needed);  // data beyond the declared resolution is dropped
    return GreyFrame{frame.width, frame.height, std::move(grey)};
}

}  // namespace tavrin
