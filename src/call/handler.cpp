/*
 * Turns the stack's callbacks into status lines and channel messages. Each callback prints first
 * and then uses try_send, which drops the message when the slot is full instead of blocking the
 * stack's thread.
 */
#include "call/handler.h"

#include "call/state_names.h"

#include "core/status_line.h"

namespace tavrin {

CallHandler::CallHandler(std::shared_ptr<GatherCompleteChannel> gather_complete_tx,
                         std::shared_ptr<RemoteTrackChannel> remote_track_tx,
                         std::shared_ptr<ConnectedChannel> connected_tx)
    : gather_complete_tx_(std::move(gather_complete_tx)),
      remote_track_tx_(std::move(remote_track_tx)),
      connected_tx_(std::move(connected_tx)) {}

// A receiver still waiting is completed with an error code here; without the close it would wait
// until its time limit.
CallHandler::~CallHandler() {
    gather_complete_tx_->close();
    remote_track_tx_->close();
    connected_tx_->close();
}

void CallHandler::on_peer_connection_state_change(webrtc::PeerConnectionState state) {
    status_line("CONNECTION_STATE", to_string(state));
    // Other states are printed but not passed on, so a failed connection reaches the waiting side
    // as no message.
    if (state == webrtc::PeerConnectionState::Connected) connected_tx_->try_send(asio::error_code(), std::monostate());
}

void CallHandler::on_ice_gathering_state_change(webrtc::IceGatheringState state) {
    status_line("ICE_GATHERING_STATE", to_string(state));
    if (state == webrtc::IceGatheringState::Complete)
        gather_complete_tx_->try_send(asio::error_code(), std::monostate());
}

void CallHandler::on_track(std::shared_ptr<webrtc::RemoteTrack> track) {
    status_line("REMOTE_TRACK", "OBSERVED");
    remote_track_tx_->try_send(asio::error_code(), std::move(track));
}

}  // namespace tavrin
