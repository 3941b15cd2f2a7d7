// Received RTP packets: the payload found must lie inside the packet.
#include <cstdlib>

#include "call/rtp_packet.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto packet = tavrin::fuzz::bytes_of(data, size);
    auto payload = tavrin::rtp_payload(packet);
    if (!payload) return 0;
    if (payload->data() < packet.data() || payload->data() + payload->size() > packet.data() + packet.size())
        std::abort();
    return 0;
}
