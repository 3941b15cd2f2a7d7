#pragma once
// Pictures for the scanner's tests and benchmarks: QR codes drawn on a grey canvas, and that
// canvas encoded as the camera formats (MJPEG, YUYV, NV12).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <jpeglib.h>
#include <qrcodegen.hpp>

#include "onboarding/camera.h"

namespace tavrin::testing {

struct GreyCanvas {
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::uint8_t> pixels;

    GreyCanvas(std::uint32_t w, std::uint32_t h, std::uint8_t fill = 255) : width(w), height(h), pixels(w * h, fill) {}

    // Draws the payload's QR code (level M, byte mode) with its top-left module at (left, top),
    // each module scale × scale pixels. The caller leaves the light border around it.
    void draw_qr(std::string_view payload, std::uint32_t left, std::uint32_t top, std::uint32_t scale) {
        std::vector<std::uint8_t> data(payload.begin(), payload.end());
        std::vector<qrcodegen::QrSegment> segments;
        if (!data.empty()) segments.push_back(qrcodegen::QrSegment::makeBytes(data));
        const auto code = qrcodegen::QrCode::encodeSegments(segments, qrcodegen::QrCode::Ecc::MEDIUM);
        const auto size = static_cast<std::uint32_t>(code.getSize());
        if (left + size * scale > width || top + size * scale > height) throw std::length_error("QR does not fit");
        for (std::uint32_t my = 0; my < size; ++my)
            for (std::uint32_t mx = 0; mx < size; ++mx)
                if (code.getModule(static_cast<int>(mx), static_cast<int>(my)))
                    for (std::uint32_t dy = 0; dy < scale; ++dy)
                        for (std::uint32_t dx = 0; dx < scale; ++dx)
                            pixels[(top + my * scale + dy) * width + left + mx * scale + dx] = 0;
    }
};

// Modules per side of the payload's symbol.
inline std::uint32_t qr_size(std::string_view payload) {
    std::vector<std::uint8_t> data(payload.begin(), payload.end());
    std::vector<qrcodegen::QrSegment> segments;
    if (!data.empty()) segments.push_back(qrcodegen::QrSegment::makeBytes(data));
    return static_cast<std::uint32_t>(
        qrcodegen::QrCode::encodeSegments(segments, qrcodegen::QrCode::Ecc::MEDIUM).getSize());
}

// A canvas just large enough for the code with a four-module light border.
inline GreyCanvas qr_canvas(std::string_view payload, std::uint32_t scale = 4) {
    const std::uint32_t side = (qr_size(payload) + 8) * scale;
    GreyCanvas canvas(side, side);
    canvas.draw_qr(payload, 4 * scale, 4 * scale, scale);
    return canvas;
}

// The canvas turned by `degrees` (counter-clockwise) about its centre, sampled bilinearly; corners
// that come from outside the canvas take `fill`.
inline GreyCanvas rotated(const GreyCanvas& in, double degrees, std::uint8_t fill) {
    GreyCanvas out(in.width, in.height, fill);
    const double turn = degrees * 3.14159265358979323846 / 180.0, c = std::cos(turn), s = std::sin(turn);
    const double cx = (in.width - 1) / 2.0, cy = (in.height - 1) / 2.0;
    for (std::uint32_t y = 0; y < in.height; ++y)
        for (std::uint32_t x = 0; x < in.width; ++x) {
            const double sx = c * (x - cx) - s * (y - cy) + cx, sy = s * (x - cx) + c * (y - cy) + cy;
            if (sx < 0 || sy < 0 || sx > in.width - 1.0 || sy > in.height - 1.0) continue;
            const auto x0 = static_cast<std::uint32_t>(sx), y0 = static_cast<std::uint32_t>(sy);
            const std::uint32_t x1 = std::min(x0 + 1, in.width - 1), y1 = std::min(y0 + 1, in.height - 1);
            const double fx = sx - x0, fy = sy - y0;
            auto at = [&](std::uint32_t px, std::uint32_t py) { return double(in.pixels[py * in.width + px]); };
            const double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
            const double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
            out.pixels[y * in.width + x] = static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
        }
    return out;
}

// Adds Gaussian noise of the given standard deviation, the same for the same seed.
inline void add_noise(GreyCanvas& canvas, double sigma, std::uint32_t seed = 1) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (std::uint8_t& p : canvas.pixels)
        p = static_cast<std::uint8_t>(std::clamp<long>(std::lround(p + noise(random)), 0, 255));
}

// Maps black to `dark` and white to `light`, keeping the levels between in proportion.
inline void squeeze_levels(GreyCanvas& canvas, std::uint8_t dark, std::uint8_t light) {
    for (std::uint8_t& p : canvas.pixels) p = static_cast<std::uint8_t>(dark + (p * (light - dark) + 127) / 255);
}

inline CameraFrame gray_frame(const GreyCanvas& canvas) {
    return CameraFrame{canvas.width, canvas.height, PixelFormat::Gray, canvas.pixels};
}

// Studio-range luma for a grey level; with neutral chroma it converts back to the same level.
inline std::uint8_t luma_for(std::uint8_t grey) { return static_cast<std::uint8_t>(16 + (grey * 219 + 127) / 255); }

inline CameraFrame yuyv_frame(const GreyCanvas& canvas) {
    CameraFrame frame{canvas.width, canvas.height, PixelFormat::Yuyv, {}};
    frame.bytes.reserve(canvas.pixels.size() * 2);
    for (std::size_t i = 0; i + 1 < canvas.pixels.size(); i += 2)
        frame.bytes.insert(frame.bytes.end(), {luma_for(canvas.pixels[i]), 128, luma_for(canvas.pixels[i + 1]), 128});
    return frame;
}

inline CameraFrame nv12_frame(const GreyCanvas& canvas) {
    CameraFrame frame{canvas.width, canvas.height, PixelFormat::Nv12, {}};
    for (std::uint8_t g : canvas.pixels) frame.bytes.push_back(luma_for(g));
    frame.bytes.resize(canvas.pixels.size() * 3 / 2, 128);
    return frame;
}

// The canvas as a colour JPEG (R = G = B), as a camera's MJPEG stream would carry it.
inline std::vector<std::uint8_t> jpeg_bytes(const GreyCanvas& canvas, int quality = 85) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    jpeg_mem_dest(&cinfo, &out, &out_size);
    cinfo.image_width = canvas.width;
    cinfo.image_height = canvas.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(canvas.width * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint8_t* grey = &canvas.pixels[cinfo.next_scanline * canvas.width];
        for (std::uint32_t x = 0; x < canvas.width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = grey[x];
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> bytes(out, out + out_size);
    std::free(out);
    return bytes;
}

inline CameraFrame mjpeg_frame(const GreyCanvas& canvas, int quality = 85) {
    return CameraFrame{canvas.width, canvas.height, PixelFormat::Mjpeg, jpeg_bytes(canvas, quality)};
}

}  // namespace tavrin::testing
