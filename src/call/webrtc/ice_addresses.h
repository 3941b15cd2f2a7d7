#pragma once
// The addresses ICE works with: the STUN server's IPv4 address, looked up with a time limit so
// that a hanging name service can never stall gathering, and this machine's IPv4 addresses.

#include <chrono>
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

// The first IPv4 address of `host`, or std::nullopt when the name service fails or takes longer
// than `limit`. A lookup that overruns is abandoned, not awaited.
std::optional<std::string> resolve_ipv4(const std::string& host, std::chrono::milliseconds limit);

// IPv4 addresses of the interfaces that are up: all but loopback, or the loopback ones when there
// is nothing else.
std::vector<std::string> local_ipv4_addresses();

}  // namespace tavrin::webrtc
