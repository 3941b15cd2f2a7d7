#pragma once
// The states of a peer connection and of its ICE gathering, and the kinds of session description.
// How they are printed and stored is the call's affair (call/state_names.h).

namespace tavrin::webrtc {

enum class PeerConnectionState { Unspecified, New, Connecting, Connected, Disconnected, Failed, Closed };
enum class IceGatheringState { Unspecified, New, Gathering, Complete };
enum class SdpType { Unspecified, Offer, Pranswer, Answer, Rollback };

}  // namespace tavrin::webrtc
