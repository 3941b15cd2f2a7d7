#include "call/webrtc/engine_events.h"

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tavrin_engine.h"

namespace tavrin::webrtc {
namespace {

// The routes are reached from the engine's threads, which run until the process ends and may
// still deliver an event while static objects are destroyed at exit. So the table and its lock are
// made once and never destroyed.
struct Routes {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, std::shared_ptr<PeerEvents>> table;
};

Routes& routes() {
    static Routes* const routes = new Routes;
    return *routes;
}

std::shared_ptr<PeerEvents> route_of(std::uint64_t peer) {
    auto& r = routes();
    std::lock_guard lock(r.mutex);
    auto found = r.table.find(peer);
    return found == r.table.end() ? nullptr : found->second;
}

// The engine's state numbers (tavrin_engine.h) as the program's states; std::nullopt for a number the
// engine does not define.
std::optional<PeerConnectionState> connection_state_from_engine(std::int32_t value) {
    switch (value) {
        case TAVRIN_CONNECTION_NEW: return PeerConnectionState::New;
        case TAVRIN_CONNECTION_CONNECTING: return PeerConnectionState::Connecting;
        case TAVRIN_CONNECTION_CONNECTED: return PeerConnectionState::Connected;
        case TAVRIN_CONNECTION_DISCONNECTED: return PeerConnectionState::Disconnected;
        case TAVRIN_CONNECTION_FAILED: return PeerConnectionState::Failed;
        case TAVRIN_CONNECTION_CLOSED: return PeerConnectionState::Closed;
    }
    return std::nullopt;
}

std::optional<IceGatheringState> gathering_state_from_engine(std::int32_t value) {
    switch (value) {
        case TAVRIN_GATHERING_NEW: return IceGatheringState::New;
        case TAVRIN_GATHERING_GATHERING: return IceGatheringState::Gathering;
        case TAVRIN_GATHERING_COMPLETE: return IceGatheringState::Complete;
    }
    return std::nullopt;
}

// On the engine's threads; never blocks.
void deliver_event(PeerEvents& events, std::int32_t kind, std::int32_t value, const std::uint8_t* data,
                   std::int32_t size) {
    switch (kind) {
        case TAVRIN_EVENT_CONNECTION_STATE:
            if (auto state = connection_state_from_engine(value))
                events.state_reports.deliver([&] { events.handler->on_peer_connection_state_change(*state); });
            break;
        case TAVRIN_EVENT_GATHERING_STATE:
            if (auto state = gathering_state_from_engine(value))
                events.state_reports.deliver([&] { events.handler->on_ice_gathering_state_change(*state); });
            break;
        case TAVRIN_EVENT_RTP_PACKET:
            events.remote_track->deliver(TrackEvent{std::vector<std::uint8_t>(data, data + size)});
            break;
        case TAVRIN_EVENT_TRACK_ENDED: events.remote_track->end(); break;
        case TAVRIN_EVENT_ENGINE_FAULT:
            // The engine could not carry on with this connection: report it as failed.
            events.state_reports.deliver(
                [&] { events.handler->on_peer_connection_state_change(PeerConnectionState::Failed); });
            break;
    }
}

// Called from Go: nothing may unwind through the engine's frames.
void on_engine_event(std::uint64_t peer, std::int32_t kind, std::int32_t value, const std::uint8_t* data,
                     std::int32_t size) noexcept {
    try {
        if (auto events = route_of(peer)) deliver_event(*events, kind, value, data, size);
    } catch (...) {
        // An event that cannot be handled (out of memory) is dropped; the call's time limits decide.
    }
}

}  // namespace

void listen_to_engine() {
    static std::once_flag once;
    std::call_once(once, [] { tavrin_engine_set_sink(on_engine_event); });
}

void route_events(std::uint64_t peer, std::shared_ptr<PeerEvents> events) {
    auto& r = routes();
    std::lock_guard lock(r.mutex);
    r.table[peer] = std::move(events);
}

void stop_routing(std::uint64_t peer) {
    std::shared_ptr<PeerEvents> dropped;  // released outside the lock
    auto& r = routes();
    std::lock_guard lock(r.mutex);
    auto found = r.table.find(peer);
    if (found == r.table.end()) return;
    dropped = std::move(found->second);
    r.table.erase(found);
}

}  // namespace tavrin::webrtc
