// QrDetector over the Go QR reader that the engine archive carries (built with the tag qrreader).

#include <cstdint>
#include <limits>

#include "core/releaser.h"
#include "onboarding/qr_detector.h"
#include "tavrin_engine.h"

namespace tavrin {
namespace {

// The payloads of one read, released with the reader's own free.
class ReadCodes {
public:
    ReadCodes() = default;
    ~ReadCodes() { tavrin_qr_codes_free(&codes_); }
    ReadCodes(const ReadCodes&) = delete;
    ReadCodes& operator=(const ReadCodes&) = delete;

    tavrin_qr_codes* out() { return &codes_; }

    std::vector<std::string> payloads() const {
        std::vector<std::string> all;
        const auto* at = reinterpret_cast<const char*>(codes_.bytes);
        for (std::int32_t i = 0; i < codes_.count; ++i) {
            all.emplace_back(at, static_cast<std::size_t>(codes_.sizes[i]));
            at += codes_.sizes[i];
        }
        return all;
    }

private:
    tavrin_qr_codes codes_{};
};

// An error text from the engine, released with the engine's free: one owner, which can be moved
// but not copied (a copy would free the text twice).
using EngineText = Owned<char, tavrin_engine_free>;

}  // namespace

// The Go reader keeps no state between frames.
struct QrDetector::ReaderState {};

QrDetector::QrDetector() = default;

QrDetector::~QrDetector() = default;

std::vector<std::string> QrDetector::decode_all(const GreyFrame& frame, Downscaled downscaled) const {
    constexpr std::uint32_t largest = std::numeric_limits<std::int32_t>::max();
    if (frame.width == 0 || frame.height == 0 || frame.width > largest || frame.height > largest) return {};
    const auto width = static_cast<std::int32_t>(frame.width);
    ReadCodes codes;
    const EngineText error{tavrin_qr_read(frame.pixels.data(), width, static_cast<std::int32_t>(frame.height), width,
                                          downscaled == Downscaled::AlsoTried ? 1 : 0, codes.out())};
    // A frame the reader cannot work on holds no readable code.
    if (error) return {};
    return codes.payloads();
}

}  // namespace tavrin
