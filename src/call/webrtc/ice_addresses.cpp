#include "call/webrtc/ice_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tavrin::webrtc {

std::optional<HostPort> parse_stun_url(std::string_view url) {
    constexpr std::string_view scheme = "stun:";
    if (!url.starts_with(scheme)) return std::nullopt;
    url.remove_prefix(scheme.size());
    if (url.empty()) return std::nullopt;
    auto colon = url.rfind(':');
    if (colon == std::string_view::npos) return HostPort{std::string(url), "3478"};
    return HostPort{std::string(url.substr(0, colon)), std::string(url.substr(colon + 1))};
}

namespace {

// Shared between the caller and the lookup thread, which may outlive the caller's wait.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done_signal;
    bool done = false;
    std::optional<std::string> address;
};

std::optional<std::string> first_ipv4(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, ::freeaddrinfo);
    char text[INET_ADDRSTRLEN] = {};
    auto* in = reinterpret_cast<sockaddr_in*>(found->ai_addr);
    if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) return std::nullopt;
    return std::string(text);
}

}  // namespace

std::optional<std::string> resolve_ipv4(const std::string& host, std::chrono::milliseconds limit) {
    if (host.empty()) return std::nullopt;
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host] {
            auto address = first_ipv4(host);
            std::lock_guard lock(lookup->mutex);
            lookup->address = std::move(address);
            lookup->done = true;
            lookup->done_signal.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    std::unique_lock lock(lookup->mutex);
    if (!lookup->done_signal.wait_for(lock, limit, [&] { return lookup->done; })) return std::nullopt;
    return lookup->address;
}

std::vector<std::string> local_ipv4_addresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(list, ::freeifaddrs);
    std::vector<std::string> outside, loopback;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
        char text[INET_ADDRSTRLEN] = {};
        if (!::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text)) continue;
        ((i->ifa_flags & IFF_LOOPBACK) ? loopback : outside).emplace_back(text);
    }
    return outside.empty() ? loopback : outside;
}

}  // namespace tavrin::webrtc
