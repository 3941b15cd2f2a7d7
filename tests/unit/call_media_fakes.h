#pragma once
// Stand-ins for the WebRTC stack in the call-media tests, and a way to run one coroutine to its
// end on a private io_context.

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "call/opus_codec.h"
#include "call/rtp_packet.h"
#include "call/test_tone.h"
#include "call/webrtc/peer_connection.h"
#include "core/error.h"

namespace tavrin::testing {

using Bytes = std::vector<std::uint8_t>;
using webrtc::TrackEvent;

template <class T>
T run_to_end(asio::io_context& context, asio::awaitable<T> task) {
    std::optional<T> result;
    std::exception_ptr thrown;
    asio::co_spawn(context, std::move(task), [&](std::exception_ptr e, T r) {
        thrown = e;
        result.emplace(std::move(r));
    });
    context.run();
    if (thrown) std::rethrow_exception(thrown);
    return std::move(*result);
}

// The value of a Result that a helper cannot go on without. A helper returning a value cannot
// ASSERT; the exception fails the test, or the program while it builds its cases, with the error.
template <class T>
T value_or_throw(Result<T> result) {
    if (!result) throw std::runtime_error(result.error().text());
    return std::move(*result);
}

// The Opus payload of tone frame `index`, as the tone sender would produce it in sequence.
inline std::vector<Bytes> encoded_tone(int frames) {
    auto encoder = value_or_throw(OpusEncoderHandle::create_voip(call_sample_rate, call_channels));
    std::vector<Bytes> out;
    Bytes buffer(4000);
    for (int i = 0; i < frames; ++i) {
        const auto n = value_or_throw(encoder.encode(make_pcm(i), call_frame_samples, buffer));
        out.emplace_back(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

inline TrackEvent packet_event(std::uint64_t index, const Bytes& payload) {
    return TrackEvent{tone_packet(index, payload)};
}

inline TrackEvent other_event() { return TrackEvent{std::nullopt}; }

// A remote track that replays a fixed list of events when subscribed (on the subscriber's
// thread, as a stack does with events that came before the subscription), then ends if asked.
class ScriptedRemoteTrack : public webrtc::RemoteTrack {
public:
    ScriptedRemoteTrack(std::vector<TrackEvent> events, bool ends) : events_(std::move(events)), ends_(ends) {}
    void subscribe(std::function<void(std::optional<TrackEvent>)> sink) override {
        for (auto& e : events_) sink(e);
        if (ends_) sink(std::nullopt);
    }

private:
    std::vector<TrackEvent> events_;
    bool ends_;
};

// A remote track fed live from another thread: whatever is pushed reaches the subscriber.
class LiveRemoteTrack : public webrtc::RemoteTrack {
public:
    void subscribe(std::function<void(std::optional<TrackEvent>)> sink) override {
        std::lock_guard lock(mutex_);
        sink_ = std::move(sink);
        for (auto& e : held_) sink_(std::move(e));
        held_.clear();
    }
    void push(std::optional<TrackEvent> event) {
        std::lock_guard lock(mutex_);
        if (sink_) sink_(std::move(event));
        else held_.push_back(std::move(event));
    }

private:
    std::mutex mutex_;
    std::function<void(std::optional<TrackEvent>)> sink_;
    std::vector<std::optional<TrackEvent>> held_;
};

// A local track that records what is written and can forward it, or fail at a given write.
class RecordingLocalTrack : public webrtc::LocalTrack {
public:
    std::function<void(const Bytes&)> forward;
    int fail_at_write = -1;  // 0-based; -1: never

    Result<void> write_rtp(const Bytes& packet) override {
        std::lock_guard lock(mutex_);
        if (static_cast<int>(written_.size()) == fail_at_write) return fail(Error::component("track write refused"));
        written_.push_back(packet);
        if (forward) forward(packet);
        return {};
    }
    std::vector<Bytes> written() {
        std::lock_guard lock(mutex_);
        return written_;
    }

private:
    std::mutex mutex_;
    std::vector<Bytes> written_;
};

class FakePeerConnection : public webrtc::PeerConnection {
public:
    std::optional<Error> close_error;
    std::atomic<int> closes{0};

    Result<std::shared_ptr<webrtc::LocalTrack>> add_track(const webrtc::TrackDescription&) override {
        return fail_code("UNUSED");
    }
    Result<webrtc::SessionDescription> create_offer() override { return fail_code("UNUSED"); }
    Result<webrtc::SessionDescription> create_answer() override { return fail_code("UNUSED"); }
    Result<void> set_local_description(const webrtc::SessionDescription&) override { return fail_code("UNUSED"); }
    Result<void> set_remote_description(const webrtc::SessionDescription&) override { return fail_code("UNUSED"); }
    std::optional<webrtc::SessionDescription> local_description() override { return std::nullopt; }
    Result<void> close() override {
        ++closes;
        if (close_error) return fail(*close_error);
        return {};
    }
};

}  // namespace tavrin::testing
