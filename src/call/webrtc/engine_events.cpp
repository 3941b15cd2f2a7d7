#include "call/webrtc/engine_events.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "libtavrinengine.h"

namespace tavrin::webrtc {
namespace {

std::mutex routes_mutex;
std::unordered_map<std::uint64_t, std::shared_ptr<PeerEvents>>& routes() {
    static std::unordered_map<std::uint64_t, std::shared_ptr<PeerEvents>> table;
    return table;
}

std::shared_ptr<PeerEvents> route_of(std::uint64_t peer) {
    std::lock_guard lock(routes_mutex);
    auto found = routes().find(peer);
    return found == routes().end() ? nullptr : found->second;
}

// The engine's numbering: pion's PeerConnectionState and ICEGathererState.
PeerConnectionState connection_state(std::int32_t value) {
    switch (value) {
        case 1: return PeerConnectionState::New;
        case 2: return PeerConnectionState::Connecting;
        case 3: return PeerConnectionState::Connected;
        case 4: return PeerConnectionState::Disconnected;
        case 5: return PeerConnectionState::Failed;
        case 6: return PeerConnectionState::Closed;
        default: return PeerConnectionState::Unspecified;
    }
}

std::optional<IceGatheringState> gathering_state(std::int32_t value) {
    switch (value) {
        case 1: return IceGatheringState::New;
        case 2: return IceGatheringState::Gathering;
        case 3: return IceGatheringState::Complete;
        default: return std::nullopt;  // the gatherer's own Closed: the peer connection reports closing
    }
}

// On the engine's threads; never blocks.
void on_engine_event(std::uint64_t peer, std::int32_t kind, std::int32_t value, const std::uint8_t* data,
                     std::int32_t size) {
    auto events = route_of(peer);
    if (!events) return;
    switch (kind) {
        case TAVRIN_EVENT_CONNECTION_STATE:
            if (!events->quiet) events->handler->on_peer_connection_state_change(connection_state(value));
            break;
        case TAVRIN_EVENT_GATHERING_STATE:
            if (auto state = gathering_state(value); state && !events->quiet)
                events->handler->on_ice_gathering_state_change(*state);
            break;
        case TAVRIN_EVENT_RTP_PACKET:
            events->remote_track->deliver(TrackEvent{std::vector<std::uint8_t>(data, data + size)});
            break;
        case TAVRIN_EVENT_TRACK_ENDED:
            events->remote_track->end();
            break;
    }
}

}  // namespace

void listen_to_engine() {
    static std::once_flag once;
    std::call_once(once, [] { tavrin_engine_set_sink(on_engine_event); });
}

void route_events(std::uint64_t peer, std::shared_ptr<PeerEvents> events) {
    std::lock_guard lock(routes_mutex);
    routes()[peer] = std::move(events);
}

void stop_routing(std::uint64_t peer) {
    std::shared_ptr<PeerEvents> dropped;  // released outside the lock
    std::lock_guard lock(routes_mutex);
    auto found = routes().find(peer);
    if (found == routes().end()) return;
    dropped = std::move(found->second);
    routes().erase(found);
}

}  // namespace tavrin::webrtc
