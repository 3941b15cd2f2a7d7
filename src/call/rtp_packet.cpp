/*
 * Writes RTP packets byte by byte and finds the payload inside received ones. On the way out,
 * tone_packet derives the header numbers from a frame index and build_rtp_packet lays them out. On
 * the way in, rtp_payload copies nothing: its result points into the caller's bytes and is valid
 * only as long as they are.
 */
#include "call/rtp_packet.h"

namespace tavrin {
namespace {

constexpr std::size_t fixed_header_size = 12;

// High byte first, as RTP needs on every machine: 0x1234 is written as 12 34.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put_u16(out, static_cast<std::uint16_t>(v >> 16));
    put_u16(out, static_cast<std::uint16_t>(v));
}

}  // namespace

std::vector<std::uint8_t> build_rtp_packet(std::uint8_t payload_type, std::uint16_t sequence_number,
                                           std::uint32_t timestamp, std::uint32_t ssrc,
                                           std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> packet;
    packet.reserve(fixed_header_size + payload.size());
    packet.push_back(0x80);                 // version 2; P, X clear; CC 0
    packet.push_back(payload_type & 0x7f);  // marker clear
    put_u16(packet, sequence_number);
    put_u32(packet, timestamp);
    put_u32(packet, ssrc);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// The casts wrap, as RTP counters do: frame 65536 has sequence number 0 again.
std::vector<std::uint8_t> tone_packet(std::uint64_t frame_index, std::span<const std::uint8_t> payload) {
    return build_rtp_packet(call_payload_type, static_cast<std::uint16_t>(frame_index),
                            static_cast<std::uint32_t>(frame_index * call_frame_samples), call_ssrc, payload);
}

std::optional<std::span<const std::uint8_t>> rtp_payload(std::span<const std::uint8_t> packet) {
    if (packet.size() < fixed_header_size || (packet[0] >> 6) != 2) return std::nullopt;
    const bool padding = packet[0] & 0x20;
    const bool extension = packet[0] & 0x10;
    // The low four bits count 4-byte CSRC entries: with two of them start is 12 + 8 = 20.
    std::size_t start = fixed_header_size + std::size_t{4} * (packet[0] & 0x0f);
    if (extension) {
        if (packet.size() < start + 4) return std::nullopt;
        // The extension's length counts the 4-byte words after its own 4-byte header, so 0 is
        // valid.
        const std::size_t words = (std::size_t{packet[start + 2]} << 8) | packet[start + 3];
        start += 4 + 4 * words;
    }
    if (packet.size() < start) return std::nullopt;
    std::size_t end = packet.size();
    if (padding) {
        const std::size_t pad = packet.back();
        // The last byte counts itself among the padding, so 0 is malformed. The size check above
        // keeps end - start from wrapping.
        if (pad == 0 || end - start < pad) return std::nullopt;
        end -= pad;
    }
    return packet.subspan(start, end - start);
}

}  // namespace tavrin
