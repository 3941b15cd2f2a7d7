#pragma once
// The program's view of a WebRTC stack: one peer connection carrying one audio track each way.
// Nothing of the engine underneath (pion/webrtc, built from Go) is visible here, so the engine can
// be replaced by touching only this folder. It holds no policy of the call: the codec, the track's
// ids and SSRC and the STUN server are given by the caller. Every operation of a peer connection
// and its local track may be called from any thread, at the same time as the others, and may block
// while the stack works; close() closes once, however many threads call it. The handler's callbacks
// and a remote track's sink arrive on the stack's own threads, one of them possibly the thread
// inside set_local_description or close(); they must never block, and must not call back into the
// peer connection or its tracks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "call/webrtc/states.h"
#include "core/error.h"

namespace tavrin::webrtc {

struct SessionDescription {
    SdpType type = SdpType::Unspecified;
    std::string sdp;
};

// The single codec the peer connection offers and accepts.
struct AudioCodec {
    std::uint32_t clock_rate = 0;
    std::uint16_t channels = 0;
    std::uint8_t payload_type = 0;
};

struct IceServer {
    std::string url;  // "stun:host:port"
};

struct Configuration {
    std::vector<IceServer> ice_servers;
    AudioCodec codec;
    // "0.0.0.0:0": every IPv4 interface; a specific address (e.g. "127.0.0.1:0") limits ICE to it.
    std::vector<std::string> udp_bind_addresses{"0.0.0.0:0"};
    // The engine's own log on standard error: empty or "off" for none, else "error", "warn", "info",
    // "debug" or "trace".
    std::string engine_log;
};

// What the local media section announces for the track the program writes.
struct TrackDescription {
    std::string stream_id;
    std::string track_id;
    std::uint32_t ssrc = 0;
};

// One event of a remote track. Only RTP packet events carry bytes (the whole packet, header
// included); other events (opened, muted, RTCP, ...) carry none.
struct TrackEvent {
    std::optional<std::vector<std::uint8_t>> rtp_packet;
};

class RemoteTrack {
public:
    virtual ~RemoteTrack() = default;
    // Delivers every event of the track to `sink` in order, on the stack's threads, then one call
    // with std::nullopt when the track ends. Events that arrived before subscribing are held and
    // delivered at once. Call at most once.
    virtual void subscribe(std::function<void(std::optional<TrackEvent>)> sink) = 0;
};

class LocalTrack {
public:
    virtual ~LocalTrack() = default;
    // Sends one complete RTP packet (header and payload) to the peer.
    virtual Result<void> write_rtp(const std::vector<std::uint8_t>& packet) = 0;
};

// The program's event handler. Called on the stack's threads; never blocks.
class Handler {
public:
    virtual ~Handler() = default;
    virtual void on_peer_connection_state_change(PeerConnectionState) {}
    virtual void on_ice_gathering_state_change(IceGatheringState) {}
    // By value, so that an override keeps the track it is given.
    virtual void on_track(std::shared_ptr<RemoteTrack>) {}  // NOLINT(performance-unnecessary-value-param)
};

class PeerConnection {
public:
    virtual ~PeerConnection() = default;
    virtual Result<std::shared_ptr<LocalTrack>> add_track(const TrackDescription& track) = 0;
    virtual Result<SessionDescription> create_offer() = 0;
    virtual Result<SessionDescription> create_answer() = 0;
    virtual Result<void> set_local_description(const SessionDescription& description) = 0;
    virtual Result<void> set_remote_description(const SessionDescription& description) = 0;
    // The local description with every gathered candidate, once set; std::nullopt before.
    virtual std::optional<SessionDescription> local_description() = 0;
    // Stops media and reports Closed to the handler.
    virtual Result<void> close() = 0;
};

// Builds a peer connection on the real stack. The handler is owned by the peer connection from
// here on.
Result<std::unique_ptr<PeerConnection>> build_peer_connection(const Configuration& configuration,
                                                              std::shared_ptr<Handler> handler);

// Builds peer connections for the call, which is lent one: the real stack in the program, a fake
// one in a test. Same contract as build_peer_connection.
class PeerConnectionFactory {
public:
    virtual ~PeerConnectionFactory() = default;
    virtual Result<std::unique_ptr<PeerConnection>> build(const Configuration& configuration,
                                                          std::shared_ptr<Handler> handler) = 0;
};

class EnginePeerConnections final : public PeerConnectionFactory {
public:
    Result<std::unique_ptr<PeerConnection>> build(const Configuration& configuration,
                                                  std::shared_ptr<Handler> handler) override {
        return build_peer_connection(configuration, std::move(handler));
    }
};

}  // namespace tavrin::webrtc
