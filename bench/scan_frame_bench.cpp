// Per-frame cost of the scan loop: grey decoding plus QR detection, for camera frames holding an
// introduction's QR code. Prints the median milliseconds per frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "../tests/support/scan_images.h"
#include "onboarding/grey_frame.h"
#include "onboarding/qr_detector.h"

namespace {

using tavrin::CameraFrame;
using tavrin::PixelFormat;

// An introduction of typical length (about 700 bytes), as the showing seat's QR carries it.
std::string introduction_payload() {
    std::string text =
        R"({"introduction":{"schema":"tavrin-introduction-v1",)"
        R"("introduction_id":"intro-7f3c9a1e-5b2d-4c8e-9f01-23456789abcd",)"
        R"("from_seat_id":"seat-0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d-front-desk-intercom",)"
        R"("purpose":"establish-contact","issued_at_unix":1765800000,"expires_at_unix":1765800600,)"
        R"("nonce":"q9KfL2mX8vT4wZ1nR7pB3cY6hJ0sD5gA-)";
    text += std::string(145, 'n');
    text += R"("},"alm_issuer_id":"alm-issuer-production-eu-west-1",)"
            R"("seat_entitlement_id":"entitlement-2f6e1d4c-8b3a-4e9f-a7c5-1d2e3f4a5b6c",)"
            R"("signature_b64":"n0E3j/jUgGrdCUl9gY2g+dp6mZW+YVnXastMfIzmK7EtduimWlmev1LFZwOyu9CvQc6ZwevOuYaupuZnbBucAA=="})";
    return text;
}

CameraFrame make_frame(PixelFormat format, std::uint32_t width, std::uint32_t height, const std::string& payload) {
    tavrin::testing::GreyCanvas canvas(width, height, 235);
    const std::uint32_t scale = height / 180;  // the code fills about half the picture's height
    const std::uint32_t side = tavrin::testing::qr_size(payload) * scale;
    canvas.draw_qr(payload, (width - side) / 2, (height - side) / 2, scale);
    return format == PixelFormat::Mjpeg ? tavrin::testing::mjpeg_frame(canvas, 80) : tavrin::testing::yuyv_frame(canvas);
}

void scan_frame(benchmark::State& state, PixelFormat format, std::uint32_t width, std::uint32_t height) {
    const std::string payload = introduction_payload();
    const CameraFrame frame = make_frame(format, width, height, payload);
    const tavrin::QrDetector detector;
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto grey = tavrin::decode_to_grey(frame);
        if (!grey) {
            state.SkipWithError(grey.error().text().c_str());
            return;
        }
        const auto payloads = detector.decode_all(*grey);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (payloads.size() != 1 || payloads.front() != payload) {
            state.SkipWithError("the code was not read back");
            return;
        }
    }
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["payload_bytes"] = static_cast<double>(payload.size());
    state.counters["frame_bytes"] = static_cast<double>(frame.bytes.size());
}

BENCHMARK_CAPTURE(scan_frame, mjpeg_1280x720, PixelFormat::Mjpeg, 1280, 720)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan_frame, yuyv_1280x720, PixelFormat::Yuyv, 1280, 720)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan_frame, mjpeg_1920x1080, PixelFormat::Mjpeg, 1920, 1080)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan_frame, yuyv_1920x1080, PixelFormat::Yuyv, 1920, 1080)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
