// Printed names of the stack's states and description kinds.
#include "call/webrtc/peer_connection.h"

namespace tavrin::webrtc {

// The views point at string literals and so never expire. A value outside the enumeration prints
// as "Unspecified".
std::string_view to_string(PeerConnectionState state) {
    switch (state) {
        case PeerConnectionState::Unspecified: return "Unspecified";
        case PeerConnectionState::New: return "New";
        case PeerConnectionState::Connecting: return "Connecting";
        case PeerConnectionState::Connected: return "Connected";
        case PeerConnectionState::Disconnected: return "Disconnected";
        case PeerConnectionState::Failed: return "Failed";
        case PeerConnectionState::Closed: return "Closed";
    }
    return "Unspecified";
}

std::string_view to_string(IceGatheringState state) {
    switch (state) {
        case IceGatheringState::Unspecified: return "Unspecified";
        case IceGatheringState::New: return "New";
        case IceGatheringState::Gathering: return "Gathering";
        case IceGatheringState::Complete: return "Complete";
    }
    return "Unspecified";
}

// The four real kinds use SDP's lower-case spelling, unlike the state names above;
// sdp_type_from_string depends on these exact texts.
std::string_view to_string(SdpType type) {
    switch (type) {
        case SdpType::Unspecified: return "Unspecified";
        case SdpType::Offer: return "offer";
        case SdpType::Pranswer: return "pranswer";
        case SdpType::Answer: return "answer";
        case SdpType::Rollback: return "rollback";
    }
    return "Unspecified";
}

// Searches by printing each kind, so both directions share one spelling. Case matters: "offer"
// gives Offer, "Offer" gives std::nullopt, and "Unspecified" is accepted as a name.
std::optional<SdpType> sdp_type_from_string(std::string_view name) {
    // A new SdpType has to be added to this list too, or its name will not be recognised.
    for (auto type : {SdpType::Unspecified, SdpType::Offer, SdpType::Pranswer, SdpType::Answer, SdpType::Rollback})
        if (to_string(type) == name) return type;
    return std::nullopt;
}

}  // namespace tavrin::webrtc
