// Printed names of the stack's states and description kinds.
#include <array>

#include "call/state_names.h"

namespace tavrin {

using webrtc::IceGatheringState;
using webrtc::PeerConnectionState;
using webrtc::SdpType;

namespace {

// Names in the enumeration's order; a value outside it prints as the first name ("Unspecified").
template <class Enum, std::size_t N>
std::string_view name_of(Enum value, const std::array<std::string_view, N>& names) {
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : names[0];
}

constexpr std::array<std::string_view, 7> peer_connection_state_names = {
    "Unspecified", "New", "Connecting", "Connected", "Disconnected", "Failed", "Closed"};
constexpr std::array<std::string_view, 4> ice_gathering_state_names = {"Unspecified", "New", "Gathering", "Complete"};
// Descriptions carry their kind in lower case.
constexpr std::array<std::string_view, 5> sdp_type_names = {"Unspecified", "offer", "pranswer", "answer", "rollback"};

}  // namespace

std::string_view to_string(PeerConnectionState state) { return name_of(state, peer_connection_state_names); }

std::string_view to_string(IceGatheringState state) { return name_of(state, ice_gathering_state_names); }

std::string_view to_string(SdpType type) { return name_of(type, sdp_type_names); }

std::optional<SdpType> sdp_type_from_string(std::string_view name) {
    for (std::size_t i = 0; i < sdp_type_names.size(); ++i)
        if (sdp_type_names[i] == name) return static_cast<SdpType>(i);
    return std::nullopt;
}

}  // namespace tavrin
