#pragma once
// The fixed numbers of a call. Both sides use the same ones, so the tone, its RTP packets, the
// receiver's checks and what the peer connection announces must never drift apart. They are the
// call's own: the WebRTC adapter is given them (call/peer_settings.h) and knows none itself.

#include <cstdint>

namespace tavrin {

inline constexpr std::uint32_t call_ssrc = 324478056;   // 0x13572468, announced for the local track
inline constexpr std::uint8_t call_payload_type = 111;  // Opus
inline constexpr int call_sample_rate = 48000;
inline constexpr int call_channels = 2;
inline constexpr int call_frame_samples = 960;  // per channel, 20 ms: one RTP packet
inline constexpr int call_frame_values = call_frame_samples * call_channels;
inline constexpr std::uint64_t call_packet_count = 100;  // sent, and expected from the peer

}  // namespace tavrin
