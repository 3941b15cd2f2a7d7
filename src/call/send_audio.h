#pragma once
// The test-tone sender: 100 Opus frames of the tone, one RTP packet each, written to the local
// track 20 ms apart. Prints the two sender totals when all 100 are written.

#include <asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <stop_token>

#include "call/webrtc/peer_connection.h"
#include "core/error.h"

namespace tavrin {

// `pause_after_write` is the sleep after each completed write (20 ms in a call). A stop request
// ends the sending before the next write, with an error.
asio::awaitable<Result<void>> send_audio(std::shared_ptr<webrtc::LocalTrack> track,
                                         std::chrono::milliseconds pause_after_write = std::chrono::milliseconds(20),
                                         std::stop_token stop = {});

}  // namespace tavrin
