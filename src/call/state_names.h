#pragma once
// The names the stack's states are printed under (CONNECTION_STATE=..., ICE_GATHERING_STATE=...)
// and the names of the description kinds in signal files.

#include <optional>
#include <string_view>

#include "call/webrtc/states.h"

namespace tavrin {

std::string_view to_string(webrtc::PeerConnectionState state);
std::string_view to_string(webrtc::IceGatheringState state);
// "Unspecified", "offer", "pranswer", "answer", "rollback"
std::string_view to_string(webrtc::SdpType type);
std::optional<webrtc::SdpType> sdp_type_from_string(std::string_view name);

}  // namespace tavrin
