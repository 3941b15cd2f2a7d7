#pragma once
// The addresses ICE works with: the STUN server's host and port, and this machine's IPv4
// addresses. The engine looks the STUN host up itself while it gathers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::webrtc {

struct HostPort {
    std::string host;
    std::string port;
};

// Splits "stun:host:port" (or "stun:host", port 3478). std::nullopt for any other scheme.
std::optional<HostPort> parse_stun_url(std::string_view url);

// IPv4 addresses of the interfaces that are up: all but loopback, or the loopback ones when there
// is nothing else.
std::vector<std::string> local_ipv4_addresses();

}  // namespace tavrin::webrtc
