#pragma once
// The peer's track as handed to the program: events from the stack's threads are held until
// someone subscribes, then passed on in order; the end is passed on exactly once.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "call/webrtc/peer_connection.h"

namespace tavrin::webrtc {

class BufferedRemoteTrack final : public RemoteTrack {
public:
    void subscribe(std::function<void(std::optional<TrackEvent>)> sink) override;

    // Called by the stack's threads. Events after the end are dropped.
    void deliver(TrackEvent event);
    void end();

private:
    void pass_on(std::optional<TrackEvent> event);

    std::mutex mutex_;
    std::function<void(std::optional<TrackEvent>)> sink_;
    std::deque<std::optional<TrackEvent>> held_;
    bool ended_ = false;
};

}  // namespace tavrin::webrtc
