#pragma once
// Receive verification: read the peer's RTP packets from its track, decode each, count what
// arrived, and decide whether the peer's audio is a real (non-silent) signal.

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>

#include "call/webrtc/peer_connection.h"
#include "core/error.h"

namespace tavrin {

struct CallCounters {
    std::uint64_t packets = 0;
    std::uint64_t payload_bytes = 0;
    std::uint64_t decoded_samples = 0;  // both channels
    std::uint64_t nonzero_samples = 0;
};

// Reads until 100 packets have arrived, each read limited to `read_limit` ("REMOTE_RTP_TIMEOUT");
// a track that ends first gives "REMOTE_TRACK_ENDED". Then prints the four counter lines and
// fails with "REMOTE_OPUS_SIGNAL_NOT_ESTABLISHED" if every decoded value was zero.
asio::awaitable<Result<void>> receive_audio(std::shared_ptr<webrtc::RemoteTrack> track,
                                            std::chrono::milliseconds read_limit = std::chrono::seconds(20));

}  // namespace tavrin
