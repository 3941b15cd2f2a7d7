// This machine's IPv4 addresses from the adapter list (GetAdaptersAddresses).
#include <winsock2.h>
#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <vector>

#include "call/webrtc/ice_addresses.h"

namespace tavrin::webrtc {

std::vector<std::string> local_ipv4_addresses() {
    constexpr ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    std::vector<unsigned char> buffer(std::size_t{16} * 1024);
    ULONG size = static_cast<ULONG>(buffer.size());
    // Starting with the overflow code lets the loop run its first pass.
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The list may grow between the call that sizes it and the one that fills it.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        // On overflow the call writes the needed length to `size`, and the next pass grows the
        // buffer to it: 16384 bytes first, then 20000 if that was asked for. After three overflows
        // the function returns an empty list.
        result = GetAdaptersAddresses(AF_INET, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()),
                                      &size);
    }
    if (result != NO_ERROR) return {};
    std::vector<std::string> outside, loopback;
    // The entries are linked inside `buffer`, so it must stay alive and unresized during the walk.
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
        if (a->OperStatus != IfOperStatusUp) continue;
        for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
            const sockaddr* address = u->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != AF_INET) continue;
            char text[INET_ADDRSTRLEN] = {};
            if (!inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text))
                continue;
            (a->IfType == IF_TYPE_SOFTWARE_LOOPBACK ? loopback : outside).emplace_back(text);
        }
    }
    // Loopback addresses are returned only when no other adapter that is up has an IPv4 address.
    return outside.empty() ? loopback : outside;
}

}  // namespace tavrin::webrtc
