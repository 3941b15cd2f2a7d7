/*
 * Takes a connected call from the peer's track to the final report. Waiting for the track and
 * receiving from it run on the caller's executor, while the tone sender is a separate task on
 * `workers`; a stop token reaches into that task and a channel brings its result back. No sender
 * exists until the remote track has arrived, and each return after the spawn joins it first. The
 * peer connection is closed here, and the final block printed, only when receiving and sending
 * have both succeeded.
 */
#include "call/call_phase.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/co_spawn.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/use_awaitable.hpp>

#include <exception>
#include <stop_token>
#include <string>

#include "call/receive_audio.h"
#include "call/receive_within.h"
#include "call/send_audio.h"
#include "core/output_contract.h"
#include "core/status_line.h"
#include "core/task_outcome.h"

namespace tavrin {
namespace {

asio::awaitable<Result<std::shared_ptr<webrtc::RemoteTrack>>> wait_remote_track(RemoteTrackChannel& tracks,
                                                                                std::chrono::milliseconds limit) {
    auto received = co_await receive_within(tracks, limit);
    // An empty optional means the limit passed; an error code means the channel closed, as it does
    // when the call's handler is destroyed. The two get different codes, and a null track counts
    // as closed.
    if (!received) co_return fail_code("REMOTE_TRACK_TIMEOUT");
    auto [ec, track] = std::move(*received);
    if (ec || !track) co_return fail_code("REMOTE_TRACK_CHANNEL_CLOSED");
    co_return track;
}

// The sender's join handle: the task's result arrives through a one-slot channel.
using SendResultChannel = asio::experimental::concurrent_channel<void(asio::error_code, Result<void>)>;

std::shared_ptr<SendResultChannel> spawn_sender(const asio::any_io_executor& workers,
                                                std::shared_ptr<webrtc::LocalTrack> track,
                                                std::chrono::milliseconds pause, std::stop_token stop) {
    // The single slot holds the result when the sender finishes before anyone joins, as it can
    // while packets are still being received. The completion handler shares ownership, so the
    // channel exists whenever the task ends.
    auto done = std::make_shared<SendResultChannel>(workers, 1);
    asio::co_spawn(workers, send_audio(std::move(track), pause, std::move(stop)),
                   [done](const std::exception_ptr& thrown, Result<void> result) {
                       done->try_send(asio::error_code{}, task_outcome(thrown, std::move(result), [](const char* what) {
                                          return Error::component(what ? std::string("send task failed: ") + what
                                                                       : std::string("send task failed"));
                                      }));
                   });
    return done;
}

asio::awaitable<Result<void>> join_sender(SendResultChannel& done) {
    // as_tuple returns a channel error as a value; without it the co_await would throw and skip
    // the conversion to a Result.
    auto [ec, result] = co_await done.async_receive(asio::experimental::as_tuple(asio::use_awaitable));
    if (ec) co_return fail(Error::component("send task join failed: " + ec.message()));
    co_return result;
}

}  // namespace

asio::awaitable<Result<void>> run_call_phase(webrtc::PeerConnection& peer,
                                             std::shared_ptr<webrtc::LocalTrack> local_track,
                                             RemoteTrackChannel& remote_tracks, asio::any_io_executor workers,
                                             CallPhaseLimits limits) {
    auto waited = co_await wait_remote_track(remote_tracks, limits.remote_track_wait);
    auto track = CO_TRY(std::move(waited));
    status_line("REMOTE_AUDIO_TRACK", "PASS");

    std::stop_source stop_sending;
    auto sender = spawn_sender(workers, std::move(local_track), limits.send_pause, stop_sending.get_token());

    if (auto received = co_await receive_audio(std::move(track), limits.rtp_read_wait); !received) {
        // The sender must be done with the track before the peer connection goes.
        // The receive failure is the call's error; what the stopped sender says adds nothing to it.
        stop_sending.request_stop();
        (void)co_await join_sender(*sender);
        co_return received;
    }
    // No stop is requested on this path: the sender runs to its own end, and its failure becomes
    // the call's error before the peer connection is closed.
    CO_TRY_VOID(co_await join_sender(*sender));
    CO_TRY_VOID(peer.close());

    write_stdout(contract::final_state_block);
    co_return Result<void>{};
}

}  // namespace tavrin
