/*
 * Sends the tone frame by frame: make_pcm's samples go through the Opus encoder into tone_packet,
 * then to the track, followed by a pause. The first failure or a stop request ends the coroutine
 * with an error, so the totals are printed only after a full run.
 */
#include "call/send_audio.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <vector>

#include "call/call_constants.h"
#include "call/opus_codec.h"
#include "call/rtp_packet.h"
#include "call/test_tone.h"
#include "core/status_line.h"

namespace tavrin {

asio::awaitable<Result<void>> send_audio(std::shared_ptr<webrtc::LocalTrack> track,
                                         std::chrono::milliseconds pause_after_write, std::stop_token stop) {
    auto encoder = CO_TRY(OpusEncoderHandle::create_voip(call_sample_rate, call_channels));

    // Reused for every frame; only the first n bytes belong to the current one.
    std::vector<std::uint8_t> encoded(4000, 0);
    std::uint64_t payload_bytes = 0;
    asio::steady_timer pause(co_await asio::this_coro::executor);

    for (std::uint64_t frame_index = 0; frame_index < call_packet_count; ++frame_index) {
        if (stop.stop_requested()) co_return fail(Error::component("send task cancelled"));
        const auto pcm = make_pcm(frame_index);
        const auto n = CO_TRY(encoder.encode(pcm, call_frame_samples, encoded));
        payload_bytes += n;

        const auto packet = tone_packet(frame_index, std::span(encoded).first(n));
        CO_TRY_VOID(track->write_rtp(packet));

        pause.expires_after(pause_after_write);
        // The timer's error comes back as a value and is dropped. A stop request does not wake the
        // timer: it is seen at the next frame's check.
        co_await pause.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
    }

    status_line("RTP_PACKETS_SENT", static_cast<unsigned long long>(call_packet_count));
    status_line("RTP_PAYLOAD_BYTES_SENT", payload_bytes);
    co_return Result<void>{};
}

}  // namespace tavrin
