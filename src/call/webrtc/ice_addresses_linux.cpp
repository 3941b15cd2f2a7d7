// This machine's IPv4 addresses from the interface list (getifaddrs).
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "call/webrtc/ice_addresses.h"
#include "core/releaser.h"

namespace tavrin::webrtc {

std::vector<std::string> local_ipv4_addresses() {
    ifaddrs* list = nullptr;
    // A failed query looks the same to the caller as a machine without addresses.
    if (::getifaddrs(&list) != 0) return {};
    Owned<ifaddrs, ::freeifaddrs> owner(list);
    std::vector<std::string> outside, loopback;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface may have no address at all, so the null test must come before the family is
        // read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
        char text[INET_ADDRSTRLEN] = {};
        if (!::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text)) continue;
        ((i->ifa_flags & IFF_LOOPBACK) ? loopback : outside).emplace_back(text);
    }
    // One outside address is enough to leave out all loopback ones; with neither kind the result
    // is empty.
    return outside.empty() ? loopback : outside;
}

}  // namespace tavrin::webrtc
