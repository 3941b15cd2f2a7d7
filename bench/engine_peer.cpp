// The reference peer of the call benchmark: the same engine and the same signal files and prompts
// as the program, and nothing else (no runtime, no Opus, no banner). It sends 100 RTP packets of a
// fixed payload 20 ms apart, waits for the peer's 100, and ends with the program's last line, so
// bench/call_bench.py can time it exactly like the program and compare the two. It prints the
// engine's connection states as the program does.
//
//   engine_peer offer|answer

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "call/peer_settings.h"
#include "call/prompt.h"
#include "call/signal_file.h"
#include "call/state_names.h"
#include "call/webrtc/peer_connection.h"
#include "core/status_line.h"

using namespace tavrin;
using namespace std::chrono_literals;

namespace {

// Runs one side of a call on the main thread while the engine's callbacks report into a shared
// Events object. Callbacks change its fields through update, and main blocks in wait until a
// condition over those fields holds. The offerer describes itself first and then reads the answer;
// the answerer must apply the offer before it can create its own description. A step that fails or
// times out ends the process through die.
struct Events : webrtc::Handler {
    std::mutex mutex;
    std::condition_variable changed;
    // Both flags latch: a later state change does not clear them, so a wait that starts after the
    // event still sees it.
    bool gathered = false, connected = false;
    std::shared_ptr<webrtc::RemoteTrack> track;
    int packets = 0;

    void on_peer_connection_state_change(webrtc::PeerConnectionState s) override {
        status_line("CONNECTION_STATE", to_string(s));
        update([&] { connected = connected || s == webrtc::PeerConnectionState::Connected; });
    }
    void on_ice_gathering_state_change(webrtc::IceGatheringState s) override {
        update([&] { gathered = gathered || s == webrtc::IceGatheringState::Complete; });
    }
    void on_track(std::shared_ptr<webrtc::RemoteTrack> t) override {
        update([&] { track = t; });
    }

    template <class F>
    void update(F f) {
        std::lock_guard lock(mutex);
        f();
        changed.notify_all();
    }
    // The predicate runs with the mutex held, so it may read the fields directly but must not call
    // update, which would lock the same mutex again. A condition that already holds returns at
    // once; false means it still did not hold when the limit ran out.
    template <class P>
    bool wait(P done, std::chrono::seconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, done);
    }
};

[[noreturn]] void die(const std::string& what) {
    write_stderr("Error: " + what + "\n");
    std::exit(1);
}

// Unwraps a Result or exits with its error text. For Result<void> the constexpr branch drops out
// and nothing is returned.
template <class T>
T need(Result<T> r) {
    if (!r) die(r.error().text());
    if constexpr (!std::is_void_v<T>) return std::move(*r);
}

void apply_remote(webrtc::PeerConnection& peer, std::string_view prompt, std::string_view applied) {
    auto description = need(read_signal_file(need(prompt_path(prompt))));
    need(peer.set_remote_description(description));
    status_line(applied, "PASS");
}

void describe(webrtc::PeerConnection& peer, Events& events, bool offer) {
    auto description = need(offer ? peer.create_offer() : peer.create_answer());
    need(peer.set_local_description(description));
    if (!events.wait([&] { return events.gathered; }, 20s)) die("ICE_GATHER_TIMEOUT");
    std::string name(offer ? offer_file_name : answer_file_name);
    // Read back from the peer after gathering rather than taken from the description created
    // above, so that the file carries the gathered candidates.
    need(write_signal_file(name, *peer.local_description()));
    status_line("SIGNAL_FILE_CREATED", name);
    write_stdout(offer ? "COPY k2d-offer.json TO ANSWER MACHINE.\n" : "COPY k2d-answer.json TO OFFER MACHINE.\n");
}

std::vector<std::uint8_t> packet(std::uint16_t sequence) {
    // RTP version 2, payload type 111 with the marker clear, the sequence number high byte first,
    // a zero timestamp, and the same SSRC as call_ssrc. Sequence 99 gives the bytes 0 and 99.
    std::vector<std::uint8_t> p{0x80, 111, std::uint8_t(sequence >> 8), std::uint8_t(sequence), 0, 0, 0, 0, 0x13, 0x57,
                                0x24, 0x68};
    p.resize(12 + 120, 0x5A);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) die("usage: engine_peer offer|answer");
    const bool offer = std::string(argv[1]) == "offer";
    const char* stun = std::getenv("TAVRIN_STUN_HOST");

    webrtc::Configuration configuration;
    configuration.ice_servers.push_back({std::string("stun:") + (stun ? stun : "") + ":19302"});
    configuration.codec = call_codec();
    if (const char* log = std::getenv("TAVRIN_ENGINE_LOG")) configuration.engine_log = log;
    auto events = std::make_shared<Events>();
    auto peer = need(webrtc::build_peer_connection(configuration, events));
    auto track = need(peer->add_track(call_track()));

    if (offer) {
        describe(*peer, *events, true);
        apply_remote(*peer, "ENTER ANSWER JSON PATH: ", "REMOTE_ANSWER_APPLIED");
    } else {
        apply_remote(*peer, "ENTER OFFER JSON PATH: ", "REMOTE_OFFER_APPLIED");
        describe(*peer, *events, false);
    }
    if (!events->wait([&] { return events->connected && events->track; }, 60s)) die("WEBRTC_CONNECTION_TIMEOUT");
    status_line("WEBRTC_DIFFERENT_NETWORK_CONNECTION", "PASS");

    // The callback holds its own shared_ptr, so Events lives as long as the subscription keeps the
    // callback.
    events->track->subscribe([e = events](std::optional<webrtc::TrackEvent> event) {
        if (event && event->rtp_packet) e->update([&] { ++e->packets; });
    });
    for (std::uint16_t i = 0; i < 100; ++i) {
        need(track->write_rtp(packet(i)));
        std::this_thread::sleep_for(20ms);
    }
    // Only the count matters, not the sequence numbers; the 20 seconds start after this side's
    // last send.
    if (!events->wait([&] { return events->packets >= 100; }, 20s)) die("REMOTE_RTP_TIMEOUT");
    need(peer->close());
    status_line("M47_P6_K2D_C", "PASS");
    return 0;
}
