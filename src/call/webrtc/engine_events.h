#pragma once
// Events of the engine, routed by peer-connection handle to what the program made of that peer:
// its handler and its remote track. Events of a handle that is no longer routed are dropped.

#include <cstdint>
#include <memory>

#include "call/webrtc/buffered_remote_track.h"
#include "call/webrtc/peer_connection.h"
#include "call/webrtc/state_reports.h"

namespace tavrin::webrtc {

struct PeerEvents {
    explicit PeerEvents(std::shared_ptr<Handler> h) : handler(std::move(h)) {}

    std::shared_ptr<Handler> handler;
    std::shared_ptr<BufferedRemoteTrack> remote_track = std::make_shared<BufferedRemoteTrack>();
    StateReports state_reports;  // silenced when closing: state changes are no longer reported
};

// Registers the program's event sink with the engine; safe to call any number of times.
void listen_to_engine();

void route_events(std::uint64_t peer, std::shared_ptr<PeerEvents> events);
// After this returns no new event reaches the peer's handler; one already under way may finish.
void stop_routing(std::uint64_t peer);

}  // namespace tavrin::webrtc
