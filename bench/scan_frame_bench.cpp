// Per-frame cost of the scan loop: grey decoding plus QR detection, for camera frames holding an
// introduction's QR code. Prints the median milliseconds per frame, and beside it the floor: the
// QR reader alone on the same frame's grey picture. The reader is the build's (TAVRIN_QR_READER).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "../tests/support/scan_images.h"
#include "onboarding/frame_scanner.h"
#include "onboarding/grey_frame.h"
#include "onboarding/qr_detector.h"

namespace {

using tavrin::CameraFrame;
using tavrin::PixelFormat;

// An introduction of typical length (about 700 bytes), as the showing seat's QR carries it.
std::string introduction_payload() {
    std::string text = R"({"introduction":{"schema":"tavrin-introduction-v1",)"
                       R"("introduction_id":"intro-7f3c9a1e-5b2d-4c8e-9f01-23456789abcd",)"
                       R"("from_seat_id":"seat-0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d-front-desk-intercom",)"
                       R"("purpose":"establish-contact","issued_at_unix":1765800000,"expires_at_unix":1765800600,)"
                       R"("nonce":"q9KfL2mX8vT4wZ1nR7pB3cY6hJ0sD5gA-)";
    text += std::string(145, 'n');
    text +=
        R"("},"alm_issuer_id":"alm-issuer-production-eu-west-1",)"
        R"("seat_entitlement_id":"entitlement-2f6e1d4c-8b3a-4e9f-a7c5-1d2e3f4a5b6c",)"
        R"("signature_b64":"n0E3j/jUgGrdCUl9gY2g+dp6mZW+YVnXastMfIzmK7EtduimWlmev1LFZwOyu9CvQc6ZwevOuYaupuZnbBucAA=="})";
    return text;
}

// How the code sits in the frame. Speed must not be bought with misses, so besides the plain
// frame there are the hard ones a camera sees: a small code, a tilted one, sensor noise, dim light.
// A frame without a code shows what each frame costs until the code is held up.
enum class Look { Plain, Small, Tilted, Noisy, LowContrast, NoCode };

constexpr std::uint8_t paper = 235;

tavrin::testing::GreyCanvas make_canvas(Look look, std::uint32_t width, std::uint32_t height,
                                        const std::string& payload) {
    tavrin::testing::GreyCanvas canvas(width, height, paper);
    const std::uint32_t modules = tavrin::testing::qr_size(payload);
    // The code fills about half the picture's height, or for a small one about 15% of its width.
    const std::uint32_t scale = look == Look::Small ? (width * 15 / 100 + modules / 2) / modules : height / 180;
    const std::uint32_t side = modules * scale;
    if (look != Look::NoCode) canvas.draw_qr(payload, (width - side) / 2, (height - side) / 2, scale);
    switch (look) {
        case Look::NoCode:
        case Look::Plain:
        case Look::Small: break;
        case Look::Tilted: canvas = tavrin::testing::rotated(canvas, 20, paper); break;
        case Look::Noisy: tavrin::testing::add_noise(canvas, 20); break;
        case Look::LowContrast: tavrin::testing::squeeze_levels(canvas, 90, 150); break;
    }
    return canvas;
}

CameraFrame make_frame(PixelFormat format, Look look, std::uint32_t width, std::uint32_t height,
                       const std::string& payload) {
    const auto canvas = make_canvas(look, width, height, payload);
    return format == PixelFormat::Mjpeg ? tavrin::testing::mjpeg_frame(canvas, 80)
                                        : tavrin::testing::yuyv_frame(canvas);
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The floor: the reader alone, smaller copies allowed, on the frame's full-resolution grey picture.
double reader_alone_ms(const tavrin::GreyFrame& grey) {
    const tavrin::QrDetector detector;
    std::vector<double> ms;
    for (int i = 0; i < 21; ++i) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(detector.decode_all(grey));
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return median(std::move(ms));
}

void scan_frame(benchmark::State& state, PixelFormat format, Look look, std::uint32_t width, std::uint32_t height) {
    const std::string payload = introduction_payload();
    const CameraFrame frame = make_frame(format, look, width, height, payload);
    tavrin::FrameScanner scanner;  // one per scan, as in the scan loop
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto payloads = scanner.scan(frame);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!payloads) {
            state.SkipWithError(payloads.error().text().c_str());
            return;
        }
        if (*payloads != std::vector<std::string>(look == Look::NoCode ? 0 : 1, payload)) {
            state.SkipWithError("the code was not read back");
            return;
        }
    }
    state.counters["median_ms"] = median(std::move(ms));
    state.counters["floor_ms"] = reader_alone_ms(*tavrin::decode_to_grey(frame));
    state.counters["payload_bytes"] = static_cast<double>(payload.size());
    state.counters["frame_bytes"] = static_cast<double>(frame.bytes.size());
}

#define SCAN_BENCHMARKS(look, name)                                                             \
    BENCHMARK_CAPTURE(scan_frame, mjpeg_1280x720_##name, PixelFormat::Mjpeg, look, 1280, 720)   \
        ->Unit(benchmark::kMillisecond);                                                        \
    BENCHMARK_CAPTURE(scan_frame, yuyv_1280x720_##name, PixelFormat::Yuyv, look, 1280, 720)     \
        ->Unit(benchmark::kMillisecond);                                                        \
    BENCHMARK_CAPTURE(scan_frame, mjpeg_1920x1080_##name, PixelFormat::Mjpeg, look, 1920, 1080) \
        ->Unit(benchmark::kMillisecond);                                                        \
    BENCHMARK_CAPTURE(scan_frame, yuyv_1920x1080_##name, PixelFormat::Yuyv, look, 1920, 1080)   \
        ->Unit(benchmark::kMillisecond)

SCAN_BENCHMARKS(Look::Plain, plain);
SCAN_BENCHMARKS(Look::Small, small);
SCAN_BENCHMARKS(Look::Tilted, tilted);
SCAN_BENCHMARKS(Look::Noisy, noisy);
SCAN_BENCHMARKS(Look::LowContrast, low_contrast);
SCAN_BENCHMARKS(Look::NoCode, no_code);

}  // namespace

BENCHMARK_MAIN();
