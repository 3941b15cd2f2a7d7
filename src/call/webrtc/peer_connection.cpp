// The peer connection on the engine (pion/webrtc, linked in as a Go archive): pion does ICE,
// DTLS-SRTP, RTP/RTCP and the SDP; this file owns the engine's handle and turns its answers into
// the program's results.

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "call/webrtc/engine_events.h"
#include "call/webrtc/ice_addresses.h"
#include "call/webrtc/peer_connection.h"
#include "core/releaser.h"
#include "tavrin_engine.h"

namespace tavrin::webrtc {
namespace {

void free_engine_text(char* text) { tavrin_engine_free(text); }
using EngineText = Owned<char, free_engine_text>;

// The engine answers NULL for success, or an error text that the caller must free.
Result<void> engine_result(const std::string& what, char* raw_error) {
    EngineText error(raw_error);
    if (!error) return {};
    return fail(Error::component("WebRTC: " + what + ": " + error.get()));
}

std::optional<std::int32_t> engine_kind(SdpType type) {
    switch (type) {
        case SdpType::Offer: return TAVRIN_SDP_OFFER;
        case SdpType::Pranswer: return TAVRIN_SDP_PRANSWER;
        case SdpType::Answer: return TAVRIN_SDP_ANSWER;
        case SdpType::Rollback: return TAVRIN_SDP_ROLLBACK;
        case SdpType::Unspecified: break;
    }
    return std::nullopt;
}

SdpType from_engine_kind(std::int32_t kind) {
    switch (kind) {
        case TAVRIN_SDP_OFFER: return SdpType::Offer;
        case TAVRIN_SDP_PRANSWER: return SdpType::Pranswer;
        case TAVRIN_SDP_ANSWER: return SdpType::Answer;
        case TAVRIN_SDP_ROLLBACK: return SdpType::Rollback;
    }
    return SdpType::Unspecified;
}

// The first STUN server, as "stun:host:port"; the engine looks the host up while it gathers and
// goes on with host candidates only when that fails. Empty when there is none.
std::string stun_url(const Configuration& configuration) {
    for (const auto& server : configuration.ice_servers) {
        if (auto url = parse_stun_url(server.url); url && !url->host.empty())
            return "stun:" + url->host + ":" + url->port;
    }
    return {};
}

struct HostAddresses {
    std::string list;  // comma-separated; empty: every interface
    bool include_loopback = false;
};

// "0.0.0.0:0" means every IPv4 interface (loopback only when there is nothing else); a specific
// address limits ICE to it.
HostAddresses host_addresses(const Configuration& configuration) {
    std::vector<std::string> addresses;
    bool any = false;
    for (const auto& bind : configuration.udp_bind_addresses) {
        std::string host = bind.substr(0, bind.rfind(':'));
        if (host == "0.0.0.0")
            any = true;
        else
            addresses.push_back(host);
    }
    if (any) addresses = local_ipv4_addresses();
    HostAddresses out;
    for (const auto& address : addresses) {
        if (address.starts_with("127.")) out.include_loopback = true;
        out.list += (out.list.empty() ? "" : ",") + address;
    }
    if (any && !out.include_loopback) out.list.clear();
    return out;
}

class EngineLocalTrack final : public LocalTrack {
public:
    explicit EngineLocalTrack(std::uint64_t peer) : peer_(peer) {}

    Result<void> write_rtp(const std::vector<std::uint8_t>& packet) override {
        return engine_result("writing RTP",
                             tavrin_peer_write_rtp(peer_, packet.data(), static_cast<std::int32_t>(packet.size())));
    }

private:
    std::uint64_t peer_;
};

class EnginePeerConnection final : public PeerConnection {
public:
    EnginePeerConnection(std::uint64_t handle, std::shared_ptr<PeerEvents> events)
        : handle_(handle), events_(std::move(events)) {}

    ~EnginePeerConnection() override {
        events_->state_reports.silence();
        stop_routing(handle_);
        tavrin_peer_release(handle_);
        events_->remote_track->end();
    }

    Result<std::shared_ptr<LocalTrack>> add_track(const TrackDescription& track) override {
        TRY_VOID(engine_result("adding the local track", tavrin_peer_add_track(handle_, track.stream_id.c_str(),
                                                                               track.track_id.c_str(), track.ssrc)));
        return std::make_shared<EngineLocalTrack>(handle_);
    }

    Result<SessionDescription> create_offer() override { return create(true); }
    Result<SessionDescription> create_answer() override { return create(false); }

    Result<void> set_local_description(const SessionDescription& description) override {
        TRY_VOID(set_description(true, description));
        return {};
    }

    Result<void> set_remote_description(const SessionDescription& description) override {
        bool sends_audio = TRY(set_description(false, description));
        // The peer's track counts as arrived once the description announcing it is applied: media
        // only flows after both sides have started sending, which they do only after seeing it.
        if (sends_audio && !track_reported_.exchange(true)) {
            events_->handler->on_track(events_->remote_track);
        }
        return {};
    }

    std::optional<SessionDescription> local_description() override {
        std::int32_t kind = 0;
        char* raw = nullptr;
        EngineText error(tavrin_peer_local_description(handle_, &kind, &raw));
        EngineText sdp(raw);
        if (error || !sdp) return std::nullopt;
        return SessionDescription{from_engine_kind(kind), sdp.get()};
    }

    Result<void> close() override {
        if (closed_.exchange(true)) return {};
        events_->state_reports.silence();
        auto closed = engine_result("closing", tavrin_peer_close(handle_));
        events_->remote_track->end();
        events_->handler->on_peer_connection_state_change(PeerConnectionState::Closed);
        return closed;
    }

private:
    Result<SessionDescription> create(bool offer) {
        char* raw = nullptr;
        TRY_VOID(engine_result(offer ? "creating the offer" : "creating the answer",
                               tavrin_peer_create_description(handle_, offer ? 1 : 0, &raw)));
        EngineText sdp(raw);
        return SessionDescription{offer ? SdpType::Offer : SdpType::Answer, sdp.get()};
    }

    // True for a remote description that announces audio its author sends.
    Result<bool> set_description(bool local, const SessionDescription& description) {
        const std::string what = local ? "setting the local description" : "setting the remote description";
        auto kind = engine_kind(description.type);
        if (!kind) return fail(Error::component("WebRTC: " + what + ": a description of kind Unspecified"));
        std::int32_t sends_audio = 0;
        TRY_VOID(engine_result(
            what, tavrin_peer_set_description(handle_, local ? 1 : 0, *kind, description.sdp.c_str(), &sends_audio)));
        return sends_audio != 0;
    }

    std::uint64_t handle_;
    std::shared_ptr<PeerEvents> events_;
    // Set once, by whichever thread gets there first: the track is reported, and the engine closed,
    // once however many threads try.
    std::atomic<bool> track_reported_ = false;
    std::atomic<bool> closed_ = false;
};

}  // namespace

Result<std::unique_ptr<PeerConnection>> build_peer_connection(const Configuration& configuration,
                                                              std::shared_ptr<Handler> handler) {
    if (!handler) return fail(Error::component("WebRTC: a peer connection needs an event handler"));
    listen_to_engine();

    const std::string stun = stun_url(configuration);
    const HostAddresses hosts = host_addresses(configuration);
    tavrin_peer_config config{};
    config.stun_url = stun.c_str();
    config.host_ips = hosts.list.c_str();
    config.include_loopback = hosts.include_loopback ? 1 : 0;
    config.payload_type = configuration.codec.payload_type;
    config.clock_rate = configuration.codec.clock_rate;
    config.channels = configuration.codec.channels;
    config.log_level = configuration.engine_log.c_str();

    std::uint64_t handle = 0;
    TRY_VOID(engine_result("building the peer connection", tavrin_peer_open(&config, &handle)));
    auto events = std::make_shared<PeerEvents>(std::move(handler));
    route_events(handle, events);
    return std::unique_ptr<PeerConnection>(std::make_unique<EnginePeerConnection>(handle, std::move(events)));
}

}  // namespace tavrin::webrtc
