#pragma once
// The call once connected: wait for the peer's track, send the test tone, receive and decode the
// peer's packets, close, and print the final report.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <memory>

#include "call/call_channels.h"
#include "call/webrtc/peer_connection.h"
#include "core/error.h"

namespace tavrin {

// The waits of the call phase; a call uses the defaults.
struct CallPhaseLimits {
    std::chrono::milliseconds remote_track_wait = std::chrono::seconds(20);
    std::chrono::milliseconds rtp_read_wait = std::chrono::seconds(20);  // per read
    std::chrono::milliseconds send_pause = std::chrono::milliseconds(20);
};

// Runs on the caller's executor; the tone sender is spawned on `workers`.
asio::awaitable<Result<void>> run_call_phase(webrtc::PeerConnection& peer,
                                             std::shared_ptr<webrtc::LocalTrack> local_track,
                                             RemoteTrackChannel& remote_tracks, asio::any_io_executor workers,
                                             CallPhaseLimits limits = {});

}  // namespace tavrin
