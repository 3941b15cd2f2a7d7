#pragma once
// The states of a peer connection and of its ICE gathering, and the kinds of session description,
// with the names they are printed and stored under.

#include <optional>
#include <string_view>

namespace tavrin::webrtc {

enum class PeerConnectionState { Unspecified, New, Connecting, Connected, Disconnected, Failed, Closed };
enum class IceGatheringState { Unspecified, New, Gathering, Complete };
enum class SdpType { Unspecified, Offer, Pranswer, Answer, Rollback };

std::string_view to_string(PeerConnectionState state);
std::string_view to_string(IceGatheringState state);
// "Unspecified", "offer", "pranswer", "answer", "rollback"
std::string_view to_string(SdpType type);
std::optional<SdpType> sdp_type_from_string(std::string_view name);

}  // namespace tavrin::webrtc
