#pragma once
// The call once connected: wait for the peer's track, send the test tone, receive and decode the
// peer's packets, close, and print the final report.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <memory>

#include "call/call_channels.h"
#include "call/webrtc/peer_connection.h"
#include "core/error.h"

namespace tavrin {

// Runs on the caller's executor; the tone sender is spawned on `workers`.
asio::awaitable<Result<void>> run_call_phase(webrtc::PeerConnection& peer,
                                             std::shared_ptr<webrtc::LocalTrack> local_track,
                                             RemoteTrackChannel& remote_tracks, asio::any_io_executor workers);

}  // namespace tavrin
