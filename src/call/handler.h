#pragma once
// The call's event handler: prints the stack's state changes and passes the two events the call
// flow waits for through one-slot channels, never waiting itself.

#include <memory>

#include "call/call_channels.h"
#include "call/webrtc/peer_connection.h"

namespace tavrin {

class CallHandler final : public webrtc::Handler {
public:
    CallHandler(std::shared_ptr<GatherCompleteChannel> gather_complete_tx,
                std::shared_ptr<RemoteTrackChannel> remote_track_tx, std::shared_ptr<ConnectedChannel> connected_tx);
    // The channels close with the handler, so a waiting receiver learns that no message will come.
    ~CallHandler() override;

    void on_peer_connection_state_change(webrtc::PeerConnectionState state) override;
    void on_ice_gathering_state_change(webrtc::IceGatheringState state) override;
    void on_track(std::shared_ptr<webrtc::RemoteTrack> track) override;

private:
    std::shared_ptr<GatherCompleteChannel> gather_complete_tx_;
    std::shared_ptr<RemoteTrackChannel> remote_track_tx_;
    std::shared_ptr<ConnectedChannel> connected_tx_;
};

}  // namespace tavrin
