#include "call/webrtc/buffered_remote_track.h"

namespace tavrin::webrtc {

// The sink is called with the lock held, which keeps events in order across threads; sinks never
// block and never call back into the track.
void BufferedRemoteTrack::subscribe(std::function<void(std::optional<TrackEvent>)> sink) {
    std::lock_guard lock(mutex_);
    if (sink_ || !sink) return;
    sink_ = std::move(sink);
    while (!held_.empty()) {
        sink_(std::move(held_.front()));
        held_.pop_front();
    }
}

void BufferedRemoteTrack::deliver(TrackEvent event) { pass_on(std::move(event)); }

void BufferedRemoteTrack::end() { pass_on(std::nullopt); }

void BufferedRemoteTrack::pass_on(std::optional<TrackEvent> event) {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    if (!event) ended_ = true;
    if (sink_)
        sink_(std::move(event));
    else
        held_.push_back(std::move(event));
}

}  // namespace tavrin::webrtc
