// The "offer" and "answer" roles up to a connected call: build the peer connection, exchange the
// descriptions through signal files, wait for the connection, then hand over to the call phase.

#include "call/call_flow.h"

#include <asio/this_coro.hpp>

#include <chrono>
#include <memory>
#include <string>

#include "call/call_channels.h"
#include "call/call_phase.h"
#include "call/handler.h"
#include "call/peer_settings.h"
#include "call/prompt.h"
#include "call/receive_within.h"
#include "call/remote_candidates.h"
#include "call/signal_file.h"
#include "call/webrtc/peer_connection.h"
#include "core/settings.h"
#include "core/status_line.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;

constexpr auto gather_limit = 20s;
constexpr auto connection_limit = 60s;

struct SideTexts {
    std::string_view file_name;
    std::string_view instruction;
    std::string_view prompt;
    std::string_view applied_key;
};

constexpr SideTexts offering_texts{offer_file_name, "COPY k2d-offer.json TO ANSWER MACHINE.\n",
                                   "ENTER ANSWER JSON PATH: ", "REMOTE_ANSWER_APPLIED"};
constexpr SideTexts answering_texts{answer_file_name, "COPY k2d-answer.json TO OFFER MACHINE.\n",
                                    "ENTER OFFER JSON PATH: ", "REMOTE_OFFER_APPLIED"};

// Asks the operator for the peer's signal file and hands its description to the stack as read,
// its candidates bounded first: a file with too many is refused before the stack sees any of it.
Result<void> apply_remote_file(webrtc::PeerConnection& peer, const SideTexts& texts, std::FILE* input) {
    std::string path = TRY(prompt_path(texts.prompt, input));
    webrtc::SessionDescription remote = TRY(read_signal_file(path));
    remote.sdp = TRY(bounded_remote_description(remote.sdp));
    TRY_VOID(peer.set_remote_description(remote));
    status_line(texts.applied_key, "PASS");
    return {};
}

Result<void> publish_local_description(webrtc::PeerConnection& peer, const SideTexts& texts) {
    auto local = peer.local_description();
    if (!local) return fail_code("LOCAL_DESCRIPTION_MISSING");
    TRY_VOID(write_signal_file(std::string(texts.file_name), *local));
    status_line("SIGNAL_FILE_CREATED", texts.file_name);
    write_stdout(texts.instruction);
    return {};
}

// A message or a closed channel both end the wait; only the time limit fails.
asio::awaitable<Result<void>> wait_gathered(GatherCompleteChannel& gather_complete, WaitClock& clock) {
    // Awaited into a local first: g++ 12 emits a trap for co_await inside this condition.
    auto received = co_await receive_before(gather_complete, clock.wait(gather_limit));
    if (!received) co_return fail_code("ICE_GATHER_TIMEOUT");
    co_return Result<void>{};
}

asio::awaitable<Result<void>> describe_and_gather(webrtc::PeerConnection& peer, GatherCompleteChannel& gather_complete,
                                                  WaitClock& clock, CallSide side, const SideTexts& texts) {
    auto description = CO_TRY(side == CallSide::Offering ? peer.create_offer() : peer.create_answer());
    CO_TRY_VOID(peer.set_local_description(description));
    CO_TRY_VOID(co_await wait_gathered(gather_complete, clock));
    co_return publish_local_description(peer, texts);
}

asio::awaitable<Result<void>> exchange_descriptions(webrtc::PeerConnection& peer,
                                                    GatherCompleteChannel& gather_complete, CallSide side,
                                                    const CallDevices& devices) {
    if (side == CallSide::Offering) {
        CO_TRY_VOID(co_await describe_and_gather(peer, gather_complete, devices.clock, side, offering_texts));
        co_return apply_remote_file(peer, offering_texts, devices.operator_input);
    }
    CO_TRY_VOID(apply_remote_file(peer, answering_texts, devices.operator_input));
    co_return co_await describe_and_gather(peer, gather_complete, devices.clock, side, answering_texts);
}

// One deadline on the engine's Connected. A Connected that came before this wait began is still
// in the channel; a closed channel means the handler is gone and none can come.
asio::awaitable<Result<void>> wait_connected(ConnectedChannel& connected, WaitClock& clock) {
    auto received = co_await receive_before(connected, clock.wait(connection_limit));
    if (!received || std::get<0>(*received)) co_return fail_code("WEBRTC_CONNECTION_TIMEOUT");
    status_line("WEBRTC_DIFFERENT_NETWORK_CONNECTION", "PASS");
    co_return Result<void>{};
}

}  // namespace

asio::awaitable<Result<void>> run_call(CallSide side, const Settings& settings, CallDevices devices,
                                       asio::any_io_executor workers) {
    auto executor = co_await asio::this_coro::executor;
    auto gather_complete = std::make_shared<GatherCompleteChannel>(executor, 1);
    auto remote_tracks = std::make_shared<RemoteTrackChannel>(executor, 1);
    auto connected = std::make_shared<ConnectedChannel>(executor, 1);
    auto handler = std::make_shared<CallHandler>(gather_complete, remote_tracks, connected);

    // From here on the peer connection is the handler's only owner.
    auto peer = CO_TRY(devices.peers.build(call_configuration(settings), std::move(handler)));
    status_line("PEER_BUILD", "PASS");

    auto local_track = CO_TRY(peer->add_track(call_track()));
    status_line("LOCAL_AUDIO_TRACK_ADD", "PASS");

    CO_TRY_VOID(co_await exchange_descriptions(*peer, *gather_complete, side, devices));
    CO_TRY_VOID(co_await wait_connected(*connected, devices.clock));

    co_return co_await run_call_phase(*peer, std::move(local_track), *remote_tracks, workers);
}

}  // namespace tavrin
