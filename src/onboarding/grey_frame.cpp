#include "onboarding/grey_frame.h"

#include <algorithm>
#include <string>

#include "onboarding/mjpeg_decoder.h"

namespace tavrin {
namespace {

Error decode_error(std::string text) { return Error::component(std::move(text)); }

std::uint8_t mean3(unsigned a, unsigned b, unsigned c) { return static_cast<std::uint8_t>((a + b + c) / 3); }

// How a raw frame holds its grey: one pixel every `bytes_per_pixel` bytes from the start, either
// one luma byte taken as it is or three colour bytes averaged.
struct RawLayout {
    std::size_t bytes_per_pixel;
    bool averaged;
};

RawLayout raw_layout(PixelFormat format) {
    switch (format) {
        case PixelFormat::Yuyv: return {2, false};  // Y0 U Y1 V: every second byte is luma
        case PixelFormat::RawRgb:
        case PixelFormat::RawBgr: return {3, true};
        default: return {1, false};  // GRAY, and NV12's leading luma plane
    }
}

// Checks the byte count against the format; the number of grey pixels the frame holds.
Result<std::size_t> raw_pixel_count(const CameraFrame& frame) {
    const std::size_t size = frame.bytes.size();
    switch (frame.format) {
        case PixelFormat::Yuyv:
            if (size % 4 != 0)
                return fail(decode_error("YUYV frame of " + std::to_string(size) + " bytes is not a multiple of 4"));
            return size / 2;
        case PixelFormat::Nv12: {
            const std::size_t w = frame.width, h = frame.height;
            if (w % 2 != 0 || h % 2 != 0)
                return fail(decode_error("NV12 frame of " + std::to_string(w) + "x" + std::to_string(h) +
                                         " has an odd dimension"));
            if (size != w * h * 3 / 2)
                return fail(decode_error("NV12 frame of " + std::to_string(w) + "x" + std::to_string(h) + " needs " +
                                         std::to_string(w * h * 3 / 2) + " bytes, got " + std::to_string(size)));
            return w * h;
        }
        case PixelFormat::Gray: return size;
        case PixelFormat::RawRgb:
        case PixelFormat::RawBgr: return size / 3;
        case PixelFormat::Mjpeg: break;
    }
    return fail(decode_error("unknown pixel format"));
}

Error too_short(const CameraFrame& frame, std::size_t pixels) {
    return decode_error(std::string(to_string(frame.format)) + " frame of " + std::to_string(frame.width) + "x" +
                        std::to_string(frame.height) + " decoded to only " + std::to_string(pixels) + " pixels");
}

// `count` bytes, one every `Step`: a constant stride lets the compiler copy in vectors (twice as
// fast as a variable one for YUYV's luma).
template <std::size_t Step>
std::uint8_t* copy_every(const std::uint8_t* from, std::size_t count, std::uint8_t* to) {
    for (std::size_t i = 0; i < count; ++i) to[i] = from[Step * i];
    return to + count;
}

// Every `every`-th pixel (1 or 2) of every `every`-th row, starting at the top-left one.
void copy_samples(const CameraFrame& frame, std::size_t every, GreyFrame& out) {
    const RawLayout layout = raw_layout(frame.format);
    out.width = static_cast<std::uint32_t>((frame.width + every - 1) / every);
    out.height = static_cast<std::uint32_t>((frame.height + every - 1) / every);
    out.pixels.resize(std::size_t(out.width) * out.height);
    const std::size_t row_bytes = std::size_t(frame.width) * layout.bytes_per_pixel;
    const std::size_t step = every * layout.bytes_per_pixel;
    std::uint8_t* to = out.pixels.data();
    for (std::size_t y = 0; y < out.height; ++y) {
        const std::uint8_t* from = frame.bytes.data() + y * every * row_bytes;
        if (layout.averaged) {
            for (std::size_t x = 0; x < out.width; ++x, from += step) *to++ = mean3(from[0], from[1], from[2]);
        } else if (step == 1) {
            to = std::copy_n(from, out.width, to);
        } else if (step == 2) {
            to = copy_every<2>(from, out.width, to);
        } else {
            to = copy_every<4>(from, out.width, to);  // half-size YUYV
        }
    }
}

// 8K UHD: more than any camera mode the scanner is offered.
constexpr std::size_t largest_mjpeg_pixels = std::size_t{7680} * 4320;

Result<void> check_mjpeg_size(const CameraFrame& frame) {
    if (std::size_t{frame.width} * frame.height > largest_mjpeg_pixels)
        return fail(decode_error("MJPEG frame of " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                                 " is larger than 7680x4320"));
    return {};
}

}  // namespace

Result<void> decode_to_grey(const CameraFrame& frame, GreyFrame& out) {
    const std::size_t needed = static_cast<std::size_t>(frame.width) * frame.height;
    if (frame.format == PixelFormat::Mjpeg) {
        TRY_VOID(check_mjpeg_size(frame));
        TRY(decode_jpeg_luma(frame.bytes, 1, needed, out));  // only as much as the frame's size asks for
        if (out.pixels.size() < needed) return fail(too_short(frame, out.pixels.size()));
        out.width = frame.width;
        out.height = frame.height;
        out.pixels.resize(needed);  // data beyond the declared resolution is dropped
        return {};
    }
    const std::size_t available = TRY(raw_pixel_count(frame));
    if (available < needed) return fail(too_short(frame, available));
    copy_samples(frame, 1, out);  // only the declared resolution is read
    return {};
}

Result<GreyFrame> decode_to_grey(const CameraFrame& frame) {
    GreyFrame grey;
    TRY_VOID(decode_to_grey(frame, grey));
    return grey;
}

bool decode_to_half_grey(const CameraFrame& frame, GreyFrame& out) {
    if (frame.format == PixelFormat::Mjpeg) {
        if (!check_mjpeg_size(frame)) return false;
        const std::size_t half = std::size_t{(frame.width + 1) / 2} * ((frame.height + 1) / 2);
        const auto size = decode_jpeg_luma(frame.bytes, 2, half, out);
        return size && size->width == frame.width && size->height == frame.height;
    }
    const auto available = raw_pixel_count(frame);
    if (!available || *available < std::size_t(frame.width) * frame.height) return false;
    copy_samples(frame, 2, out);
    return true;
}

}  // namespace tavrin
