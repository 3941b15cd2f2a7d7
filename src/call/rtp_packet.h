#pragma once
// The RTP packets of a call: building the test tone's packets and finding the payload of a
// received one.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "call/call_constants.h"

namespace tavrin {

// Version 2, no padding, no extension, no CSRC, marker clear, then the payload.
std::vector<std::uint8_t> build_rtp_packet(std::uint8_t payload_type, std::uint16_t sequence_number,
                                           std::uint32_t timestamp, std::uint32_t ssrc,
                                           std::span<const std::uint8_t> payload);

// The packet the tone sender writes for frame `frame_index`: sequence number = index,
// timestamp = index × 960.
std::vector<std::uint8_t> tone_packet(std::uint64_t frame_index, std::span<const std::uint8_t> payload);

// The payload of a whole RTP packet, after the CSRC list and any header extension and without
// padding; std::nullopt when the bytes are not a well-formed RTP version 2 packet.
std::optional<std::span<const std::uint8_t>> rtp_payload(std::span<const std::uint8_t> packet);

}  // namespace tavrin
