/*
 * Splits STUN URLs as plain text, without checking that the port is a number or the host well
 * formed.
 */
#include "call/webrtc/ice_addresses.h"

namespace tavrin::webrtc {

std::optional<HostPort> parse_stun_url(std::string_view url) {
    constexpr std::string_view scheme = "stun:";
    if (!url.starts_with(scheme)) return std::nullopt;
    url.remove_prefix(scheme.size());
    if (url.empty()) return std::nullopt;
    // The last colon separates the port.
    auto colon = url.rfind(':');
    if (colon == std::string_view::npos) return HostPort{std::string(url), "3478"};
    return HostPort{std::string(url.substr(0, colon)), std::string(url.substr(colon + 1))};
}

}  // namespace tavrin::webrtc
