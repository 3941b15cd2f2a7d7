#pragma once
// The one-slot channels through which the peer connection's event handler tells the call flow that
// gathering is complete, that the peer connection is connected, and that the peer's track has
// arrived. The handler sends with
// try_send from the stack's threads and never waits; a full or closed channel drops the message.

#include <asio/experimental/concurrent_channel.hpp>

#include <memory>
#include <variant>

#include "call/webrtc/peer_connection.h"

namespace tavrin {

// The gathering message carries nothing: the std::monostate stands in because Asio 1.22 cannot
// build a channel whose messages are the error code alone.
using GatherCompleteChannel = asio::experimental::concurrent_channel<void(asio::error_code, std::monostate)>;
// Sent when the engine reports Connected; the message stays until the connection wait takes it.
using ConnectedChannel = asio::experimental::concurrent_channel<void(asio::error_code, std::monostate)>;
using RemoteTrackChannel =
    asio::experimental::concurrent_channel<void(asio::error_code, std::shared_ptr<webrtc::RemoteTrack>)>;

}  // namespace tavrin
