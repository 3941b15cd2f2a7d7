/*
 * Computes each sample from its absolute position in the tone and keeps no state between calls, so
 * frames can be made in any order.
 */
#include "call/test_tone.h"

#include <algorithm>
#include <cmath>

namespace tavrin {

std::vector<std::int16_t> make_pcm(std::uint64_t frame_index) {
    // Single precision throughout, in this order, so every build produces the same samples.
    constexpr float two_pi_440 = 2764.6015625f;
    std::vector<std::int16_t> pcm(call_frame_values, 0);
    for (std::size_t k = 0; k < static_cast<std::size_t>(call_frame_samples); ++k) {
        // Sample 5 of frame 2 is n = 2 × 960 + 5 = 1925.
        const std::uint64_t n = frame_index * call_frame_samples + static_cast<std::uint64_t>(k);
        const float x = static_cast<float>(n) / static_cast<float>(call_sample_rate);
        const float y = x * two_pi_440;
        const float v = std::sin(y) * 12000.0f;
        // Truncation goes toward zero, and the clamp keeps the cast below within the 16-bit range.
        const float clamped = std::clamp(std::trunc(v), -32768.0f, 32767.0f);
        const auto value = static_cast<std::int16_t>(clamped);
        pcm[2 * k] = value;
        pcm[2 * k + 1] = value;
    }
    return pcm;
}

}  // namespace tavrin
