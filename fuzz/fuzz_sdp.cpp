// Session descriptions handed to the WebRTC engine as the peer's offer: refused or applied, never a
// crash. An applied offer is also answered, which walks the engine's negotiation. The engine is Go
// and carries no coverage, so this harness finds crashes by mutation alone.
#include "call/peer_settings.h"
#include "call/webrtc/peer_connection.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrin::webrtc;
    Configuration loopback_only;
    loopback_only.udp_bind_addresses = {"127.0.0.1:0"};
    loopback_only.codec = tavrin::call_codec();
    auto peer = build_peer_connection(loopback_only, std::make_shared<Handler>());
    if (!peer) std::abort();
    if (!(*peer)->add_track(tavrin::call_track())) std::abort();
    SessionDescription offer{SdpType::Offer, std::string(tavrin::fuzz::text_of(data, size))};
    if ((*peer)->set_remote_description(offer)) (void)(*peer)->create_answer();
    return 0;
}
