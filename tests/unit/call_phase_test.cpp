// The call phase end to end against a fake stack: the local track loops back to the remote one.

#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>

#include <regex>

#include "../support/recording_status_sink.h"
#include "call/call_phase.h"
#include "call_media_fakes.h"

namespace tavrin {
namespace {

using namespace testing;
using std::chrono::milliseconds;

// Compared byte for byte with the end of the output, so a changed line, a changed order or
// anything printed after the block fails the test.
const std::string final_block =
    "\n===== K2D-B STATE =====\nTWO_WINDOWS_REQUIRED=TRUE\nDIFFERENT_NETWORKS_REQUIRED=TRUE\n"
    "WEBRTC_CONNECTED=PASS\nOPUS_ENCODE=PASS\nRTP_TRANSMIT=PASS\nRTP_RECEIVE=PASS\nOPUS_DECODE=PASS\n"
    "OPUS_DECODED_SIGNAL=PASS\nREAL_AUDIO_ENDPOINT_USED=FALSE\nTURN_CONFIGURED=FALSE\n"
    "AUTHORITY_ESTABLISHED=FALSE\nIMPLEMENTATION_FREEZE=FALSE\nM47_P6_K2D_C=PASS\n";

const CallPhaseLimits short_limits{milliseconds(200), milliseconds(5000), milliseconds(1)};

// One call phase with a peer that sends back exactly what we send.
struct LoopbackCall {
    RecordingStatusSink printed;  // first, so it outlives everything that may still print
    asio::io_context entry;
    asio::thread_pool workers{2};
    // The one buffered slot lets a test queue the track with try_send before the call phase has
    // begun to receive.
    RemoteTrackChannel remote_tracks{entry, 1};
    FakePeerConnection peer;
    std::shared_ptr<RecordingLocalTrack> local = std::make_shared<RecordingLocalTrack>();
    std::shared_ptr<LiveRemoteTrack> remote = std::make_shared<LiveRemoteTrack>();

    LoopbackCall() {
        // The lambda holds its own reference to the remote track, not to this object. Packets
        // pushed before the call subscribes are kept by the track and handed over on subscription.
        local->forward = [r = remote](const Bytes& p) { r->push(TrackEvent{p}); };
    }
    // The pool is stopped and joined before any member goes away. The tracks, the peer and the
    // channel are declared after workers and so are destroyed before it, and a task still running
    // would otherwise touch them.
    ~LoopbackCall() {
        workers.stop();
        workers.join();
    }

    struct Outcome {
        Result<void> result;
        std::string out;
    };
    // Call this once per object: run_to_end runs entry until it is out of work and does not
    // restart it, so a second call would run nothing and have no result to return.
    Outcome run(CallPhaseLimits limits = short_limits) {
        auto result = run_to_end(entry, run_call_phase(peer, local, remote_tracks, workers.get_executor(), limits));
        return {std::move(result), printed.take()};
    }
};

// The value of the first line that reads key=value, or an empty string when there is none. The key
// must start a line, so a longer name that merely ends in it does not match. It goes into the
// pattern as it is and must hold no regex characters.
std::string value_of(const std::string& out, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("(^|\n)" + key + "=([^\n]*)\n"))) return "";
    return m[2];
}

TEST(CallPhase, FullCallPrintsTotalsAndTheFinalBlockLast) {
    LoopbackCall call;
    ASSERT_TRUE(call.remote_tracks.try_send(asio::error_code{}, call.remote));
    auto [result, out] = call.run();
    ASSERT_TRUE(result) << result.error().text() << "\n" << out;

    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the track line is printed first.
    EXPECT_EQ(out.rfind("REMOTE_AUDIO_TRACK=PASS\n", 0), 0u) << out;
    EXPECT_EQ(value_of(out, "RTP_PACKETS_SENT"), "100");
    EXPECT_EQ(value_of(out, "RTP_PACKETS_RECEIVED"), "100");
    // This total counts both channels: 100 frames * 960 instants * 2 = 192000.
    EXPECT_EQ(value_of(out, "OPUS_DECODED_SAMPLES"), "192000");
    EXPECT_EQ(value_of(out, "RTP_PAYLOAD_BYTES_RECEIVED"), value_of(out, "RTP_PAYLOAD_BYTES_SENT"));
    ASSERT_GE(out.size(), final_block.size());
    EXPECT_EQ(out.substr(out.size() - final_block.size()), final_block);
    EXPECT_EQ(call.peer.closes, 1);

    const auto sent = call.local->written();
    ASSERT_EQ(sent.size(), 100u);
    // Bytes 2 and 3 of an RTP packet are its sequence number, high byte first; the 100 packets run
    // from 0 to 99.
    EXPECT_EQ(sent.front()[2] << 8 | sent.front()[3], 0);
    EXPECT_EQ(sent.back()[2] << 8 | sent.back()[3], 99);
}

TEST(CallPhase, TrackAnnouncedLaterIsAwaited) {
    LoopbackCall call;
    std::thread announcer([&] {
        std::this_thread::sleep_for(milliseconds(20));
        call.remote_tracks.try_send(asio::error_code{}, call.remote);
    });
    // The limits are far longer than the 20 ms delay, so a slow machine does not turn this into a
    // timeout.
    auto [result, out] = call.run(CallPhaseLimits{milliseconds(20000), milliseconds(20000), milliseconds(1)});
    // Joined before the first ASSERT, because a failed one returns at once and destroying a thread
    // not yet joined ends the program.
    announcer.join();
    ASSERT_TRUE(result) << result.error().text();
}

TEST(CallPhase, NoTrackInTime) {
    LoopbackCall call;
    auto [result, out] = call.run();
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is_code("REMOTE_TRACK_TIMEOUT"));
    EXPECT_EQ(out, "");
    // The sender must not start before there is a remote track, so a call that never gets one
    // writes nothing.
    EXPECT_TRUE(call.local->written().empty());
}

TEST(CallPhase, TrackChannelClosed) {
    LoopbackCall call;
    // A closed channel must be reported as such at once, with a code of its own, and not as a
    // timeout.
    call.remote_tracks.close();
    auto [result, out] = call.run();
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is_code("REMOTE_TRACK_CHANNEL_CLOSED"));
    EXPECT_EQ(out, "");
}

// The peer connection goes away right after a failed receive, so the sender must be finished by
// then: no write may follow the end of the call phase.
TEST(CallPhase, ReceiveFailureStopsTheSenderAndDoesNotClose) {
    LoopbackCall call;
    call.local->forward = nullptr;
    // The end of the track is queued before anyone subscribes, so the receiver meets it as its
    // very first event.
    call.remote->push(std::nullopt);
    ASSERT_TRUE(call.remote_tracks.try_send(asio::error_code{}, call.remote));
    auto [result, out] = call.run(CallPhaseLimits{milliseconds(200), milliseconds(5000), milliseconds(100)});
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is_code("REMOTE_TRACK_ENDED"));
    EXPECT_EQ(out, "REMOTE_AUDIO_TRACK=PASS\n");
    EXPECT_EQ(call.peer.closes, 0);
    const auto writes = call.local->written().size();
    // One write may slip out before the failure is noticed; a second would have to come after the
    // 100 ms pause.
    EXPECT_LE(writes, 1u);
    std::this_thread::sleep_for(milliseconds(300));  // three of the sender's pauses
    EXPECT_EQ(call.local->written().size(), writes);
}

TEST(CallPhase, SenderFailureSurfacesAfterTheCounters) {
    LoopbackCall call;
    // The peer still sends 100 packets of its own; our 51st write is refused.
    call.local->forward = nullptr;
    call.local->fail_at_write = 50;
    auto payloads = encoded_tone(100);
    // Real tone payloads, held by the track until the call subscribes. They let the receiver
    // finish its 100 packets, so the only failure left is the sender's.
    for (int i = 0; i < 100; ++i) call.remote->push(packet_event(i, payloads[i]));
    ASSERT_TRUE(call.remote_tracks.try_send(asio::error_code{}, call.remote));
    auto [result, out] = call.run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "track write refused");
    EXPECT_EQ(value_of(out, "RTP_PACKETS_RECEIVED"), "100");
    // An empty value means the line is missing: the sent total is not printed when the sender
    // failed.
    EXPECT_EQ(value_of(out, "RTP_PACKETS_SENT"), "");
    EXPECT_EQ(out.find("K2D-B STATE"), std::string::npos);
    EXPECT_EQ(call.peer.closes, 0);
}

TEST(CallPhase, CloseFailureIsTheStacksError) {
    LoopbackCall call;
    call.peer.close_error = Error::component("close refused");
    ASSERT_TRUE(call.remote_tracks.try_send(asio::error_code{}, call.remote));
    auto [result, out] = call.run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "close refused");
    // Closing comes after the counters and before the final block, so a refused close leaves the
    // totals printed and the block withheld.
    EXPECT_EQ(value_of(out, "RTP_PACKETS_SENT"), "100");
    EXPECT_EQ(out.find("K2D-B STATE"), std::string::npos);
}

}  // namespace
}  // namespace tavrin
