/*
 * Decides whether the peer's track carries audible Opus audio. The track's callback puts events
 * into a channel; receive_from takes them out through next_event, and count_packet unwraps,
 * decodes and tallies each packet. A timeout, an ended track, a malformed packet or a decode error
 * ends the run at once without counter lines, whereas a silent signal fails after they are
 * printed.
 */
#include "call/receive_audio.h"

#include <asio/experimental/concurrent_channel.hpp>
#include <asio/this_coro.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "call/call_constants.h"
#include "call/opus_codec.h"
#include "call/receive_within.h"
#include "call/rtp_packet.h"
#include "call/test_tone.h"
#include "core/status_line.h"

namespace tavrin {
namespace {

// The track's events cross from the stack's threads into this task through a channel. Its
// capacity is far above what a call delivers, so an event is dropped only if the peer floods us.
using TrackEventChannel =
    asio::experimental::concurrent_channel<void(asio::error_code, std::optional<webrtc::TrackEvent>)>;
constexpr std::size_t track_event_capacity = 4096;

enum class ReadOutcome { Event, Ended, TimedOut };

struct Read {
    ReadOutcome outcome;
    std::optional<webrtc::TrackEvent> event;
};

asio::awaitable<Read> next_event(TrackEventChannel& events, std::chrono::milliseconds limit) {
    auto received = co_await receive_within(events, limit);
    if (!received) co_return Read{ReadOutcome::TimedOut, std::nullopt};
    auto [ec, event] = std::move(*received);
    // An empty event marks the end of the track and is treated like a closed channel. It queues
    // behind earlier events, so packets delivered before the end are still read.
    if (ec || !event) co_return Read{ReadOutcome::Ended, std::nullopt};
    co_return Read{ReadOutcome::Event, std::move(event)};
}

Result<void> count_packet(OpusDecoderHandle& decoder, std::span<const std::uint8_t> packet,
                          std::vector<std::int16_t>& decoded, CallCounters& counters) {
    const auto payload = rtp_payload(packet);
    if (!payload) return fail(Error::component("malformed RTP packet of " + std::to_string(packet.size()) + " bytes"));
    counters.packets += 1;
    counters.payload_bytes += payload->size();
    const int per_channel = TRY(decoder.decode(*payload, decoded, call_frame_samples, false));
    // The decoder returns samples per channel, and the two channels are interleaved: 480 gives 960
    // values to inspect. Values beyond that are left over from an earlier packet and must not be
    // counted; the minimum keeps the range inside the buffer.
    const auto values = std::min<std::size_t>(2 * static_cast<std::size_t>(per_channel), decoded.size());
    counters.decoded_samples += 2 * static_cast<std::uint64_t>(per_channel);
    counters.nonzero_samples += static_cast<std::uint64_t>(std::count_if(
        decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(values), [](std::int16_t v) { return v != 0; }));
    return {};
}

void print_counters(const CallCounters& c) {
    status_line("RTP_PACKETS_RECEIVED", c.packets);
    status_line("RTP_PAYLOAD_BYTES_RECEIVED", c.payload_bytes);
    status_line("OPUS_DECODED_SAMPLES", c.decoded_samples);
    status_line("OPUS_DECODED_NONZERO_SAMPLES", c.nonzero_samples);
}

asio::awaitable<Result<void>> receive_from(TrackEventChannel& events, std::chrono::milliseconds read_limit) {
    // One decoder serves the whole track, because Opus carries state from one packet to the next.
    auto decoder = CO_TRY(OpusDecoderHandle::create(call_sample_rate, call_channels));
    std::vector<std::int16_t> decoded(call_frame_values, 0);
    CallCounters counters;

    while (counters.packets < call_packet_count) {
        Read read = co_await next_event(events, read_limit);
        if (read.outcome == ReadOutcome::TimedOut) co_return fail_code("REMOTE_RTP_TIMEOUT");
        if (read.outcome == ReadOutcome::Ended || !read.event) co_return fail_code("REMOTE_TRACK_ENDED");
        // Events without a packet don't count towards the target, but each starts a fresh time
        // limit, so the limit bounds the gap between events and not the whole receive.
        if (!read.event->rtp_packet) continue;
        CO_TRY_VOID(count_packet(decoder, *read.event->rtp_packet, decoded, counters));
    }

    print_counters(counters);
    // The loop ends with exactly the wanted number of packets, so the nonzero count decides here;
    // a single nonzero value is enough.
    if (counters.packets != call_packet_count || counters.nonzero_samples == 0)
        co_return fail_code("REMOTE_OPUS_SIGNAL_NOT_ESTABLISHED");
    co_return Result<void>{};
}

}  // namespace

asio::awaitable<Result<void>> receive_audio(std::shared_ptr<webrtc::RemoteTrack> track,
                                            std::chrono::milliseconds read_limit) {
    // The subscription shares ownership of the channel, since the stack may call it after this
    // coroutine has returned.
    auto events = std::make_shared<TrackEventChannel>(co_await asio::this_coro::executor, track_event_capacity);
    track->subscribe(
        [events](std::optional<webrtc::TrackEvent> event) { events->try_send(asio::error_code{}, std::move(event)); });
    // The result is held rather than returned directly, so the channel is closed on failure as
    // well as on success.
    auto result = co_await receive_from(*events, read_limit);
    // Events the stack still delivers after this point are refused by the closed channel; the
    // track is released on return.
    events->close();
    co_return result;
}

}  // namespace tavrin
