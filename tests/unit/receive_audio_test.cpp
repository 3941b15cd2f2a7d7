// Receive verification against a scripted remote track.

#include <gtest/gtest.h>

#include <numeric>

#include "../support/recording_status_sink.h"
#include "call/receive_audio.h"
#include "call_media_fakes.h"

namespace tavrin {
namespace {

using namespace testing;
using std::chrono::milliseconds;

// Event i carries number i and the i-th payload of the tone, so a test can replace one packet by
// its index.
std::vector<TrackEvent> tone_events(int count) {
    std::vector<TrackEvent> events;
    auto payloads = encoded_tone(count);
    for (int i = 0; i < count; ++i) events.push_back(packet_event(i, payloads[i]));
    return events;
}

// Encodes the tone afresh, so it relies on encoded_tone giving the same payloads each time for the
// same count. Headers are not counted. The 64-bit start value makes the whole sum 64-bit.
std::uint64_t payload_total(int count) {
    auto payloads = encoded_tone(count);
    return std::accumulate(payloads.begin(), payloads.end(), std::uint64_t{0},
                           [](std::uint64_t s, const Bytes& p) { return s + p.size(); });
}

// Payloads of digital silence: the encoder gets all-zero frames.
std::vector<TrackEvent> silent_events(int count) {
    auto encoder = value_or_throw(OpusEncoderHandle::create_voip(48000, 2));
    // 20 ms at 48000 Hz is 960 samples per channel, so 1920 interleaved values for two channels.
    std::vector<std::int16_t> zeros(1920, 0);
    Bytes buffer(4000);
    std::vector<TrackEvent> events;
    for (int i = 0; i < count; ++i) {
        const auto n = value_or_throw(encoder.encode(zeros, 960, buffer));
        // The buffer is reused for each frame, so just the n bytes written are copied out.
        events.push_back(packet_event(i, Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n))));
    }
    return events;
}

struct Outcome {
    Result<void> result;
    std::string out;
};

// Runs receive_audio to its end on a context of its own and returns its result with what it
// printed. With ends false the track stays open after its last event, and a receiver still short
// of packets can only run into the limit.
Outcome receive(std::vector<TrackEvent> events, bool ends, milliseconds limit = milliseconds(20000)) {
    asio::io_context context;
    auto track = std::make_shared<ScriptedRemoteTrack>(std::move(events), ends);
    RecordingStatusSink printed;
    auto result = run_to_end(context, receive_audio(track, limit));
    return {std::move(result), printed.take()};
}

// With an empty `nonzero`, the text up to that value.
std::string counter_lines(std::uint64_t packets, std::uint64_t bytes, std::uint64_t decoded, std::string nonzero) {
    return "RTP_PACKETS_RECEIVED=" + std::to_string(packets) + "\nRTP_PAYLOAD_BYTES_RECEIVED=" +
           std::to_string(bytes) + "\nOPUS_DECODED_SAMPLES=" + std::to_string(decoded) +
           "\nOPUS_DECODED_NONZERO_SAMPLES=" + (nonzero.empty() ? "" : nonzero + "\n");
}

TEST(ReceiveAudio, HundredTonePacketsWithOtherEventsBetween) {
    auto tone = tone_events(100);
    std::vector<TrackEvent> events{other_event()};
    // 100 packets lie between 101 other events, which must neither count as packets nor disturb
    // the decoding.
    for (auto& e : tone) {
        events.push_back(e);
        events.push_back(other_event());
    }
    auto [result, out] = receive(events, false);
    ASSERT_TRUE(result) << result.error().text();
    // Samples are counted over both channels: 100 packets of 960 samples times 2 make 192000.
    const std::string prefix = counter_lines(100, payload_total(100), 192000, "");
    ASSERT_EQ(out.substr(0, prefix.size()), prefix) << out;
    const auto nonzero = std::stoull(out.substr(prefix.size()));
    // Only a lower bound, a little over half of all samples, since a decoded tone may also contain
    // zeros.
    EXPECT_GT(nonzero, 100000u);
}

TEST(ReceiveAudio, StopsReadingAtTheHundredthPacket) {
    // A peer that sends more than 100 packets and then ends: the end is never reached.
    auto [result, out] = receive(tone_events(120), true);
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_NE(out.find("RTP_PACKETS_RECEIVED=100\n"), std::string::npos) << out;
    EXPECT_NE(out.find("RTP_PAYLOAD_BYTES_RECEIVED=" + std::to_string(payload_total(100)) + "\n"), std::string::npos);
}

TEST(ReceiveAudio, EmptyPayloadCountsAsPacketAndIsConcealed) {
    auto events = tone_events(100);
    auto payloads = encoded_tone(100);
    events[50] = packet_event(50, {});
    // The emptied packet adds no payload bytes, but the decoder fills its gap with a full frame,
    // so the sample count stays at 192000.
    const std::uint64_t bytes = payload_total(100) - payloads[50].size();
    auto [result, out] = receive(events, false);
    ASSERT_TRUE(result) << result.error().text();
    const std::string prefix = counter_lines(100, bytes, 192000, "");
    EXPECT_EQ(out.substr(0, prefix.size()), prefix) << out;
}

// One way for receiving to fail: the events, whether the track ends after them, and the exact
// error and output expected.
struct FailureCase {
    std::string name;
    std::vector<TrackEvent> events;
    bool ends;
    std::string error;
    std::string out;  // exactly what is printed before the error
};

class ReceiveAudioFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReceiveAudioFailure, EndsWithItsErrorAfterItsLines) {
    const auto& c = GetParam();
    // The short limit is for the two timeout cases, PeerFallsSilent and OnlyNonPacketEvents, which
    // would otherwise wait 20 seconds each.
    auto [result, out] = receive(c.events, c.ends, milliseconds(250));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), c.error);
    EXPECT_EQ(out, c.out);
}

// Packet 5 holds 40 ms, 1920 samples per channel, twice the length of the others. The decoder's
// output buffer has no room for it, hence Opus error -2. The five good packets before it leave no
// counter lines.
std::vector<TrackEvent> with_oversize_frame() {
    auto events = tone_events(10);
    auto encoder = value_or_throw(OpusEncoderHandle::create_voip(48000, 2));
    std::vector<std::int16_t> forty_ms(3840, 500);
    Bytes buffer(4000);
    const auto n = value_or_throw(encoder.encode(forty_ms, 1920, buffer));
    events[5] = packet_event(5, Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n)));
    return events;
}

// With nothing decoded before, concealment yields zeros: all 192000 samples are counted, yet no
// signal is established.
std::vector<TrackEvent> all_empty(int count) {
    std::vector<TrackEvent> events;
    for (int i = 0; i < count; ++i) events.push_back(packet_event(i, {}));
    return events;
}

// The counter lines appear only where 100 packets arrived, so the two cases without a signal print
// them before their error. The cases that stop earlier must print nothing.
INSTANTIATE_TEST_SUITE_P(
    ReceiveAudio, ReceiveAudioFailure,
    ::testing::Values(
        FailureCase{"AllSilent", silent_events(100), false, "REMOTE_OPUS_SIGNAL_NOT_ESTABLISHED",
                    counter_lines(100, [] {
                        std::uint64_t s = 0;
                        // The 12-byte RTP header is taken off, leaving the payload bytes that the
                        // counter reports.
                        for (auto& e : silent_events(100)) s += e.rtp_packet->size() - 12;
                        return s;
                    }(), 192000, "0")},
        FailureCase{"AllEmptyPayloads", all_empty(100), false, "REMOTE_OPUS_SIGNAL_NOT_ESTABLISHED",
                    counter_lines(100, 0, 192000, "0")},
        FailureCase{"OversizeFrame", with_oversize_frame(), false, "opus_decode failed: -2 (buffer too small)", ""},
        FailureCase{"TrackEndsEarly", tone_events(3), true, "REMOTE_TRACK_ENDED", ""},
        FailureCase{"TrackEndsAtOnce", {}, true, "REMOTE_TRACK_ENDED", ""},
        FailureCase{"PeerFallsSilent", tone_events(99), false, "REMOTE_RTP_TIMEOUT", ""},
        FailureCase{"OnlyNonPacketEvents", {other_event(), other_event()}, false, "REMOTE_RTP_TIMEOUT", ""},
        FailureCase{"MalformedPacket", {TrackEvent{Bytes{0x80, 111, 0}}}, false, "malformed RTP packet of 3 bytes", ""}),
    [](const auto& info) { return info.param.name; });

TEST(ReceiveAudio, EventsFromAnotherThreadAfterSubscribing) {
    asio::io_context context;
    auto track = std::make_shared<LiveRemoteTrack>();
    auto events = tone_events(100);
    std::thread feeder([&] {
        for (auto& e : events) track->push(e);
    });
    RecordingStatusSink printed;
    auto result = run_to_end(context, receive_audio(track, milliseconds(20000)));
    auto out = printed.take();
    // Joined before the assertions: a failing ASSERT returns at once, and destroying a thread that
    // is still joinable ends the whole process.
    feeder.join();
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_NE(out.find("OPUS_DECODED_SAMPLES=192000\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace tavrin
