// The peer's track holds events until someone subscribes and passes the end on once.

#include <gtest/gtest.h>

#include "call/webrtc/buffered_remote_track.h"

namespace tavrin::webrtc {
namespace {

TrackEvent packet(std::uint8_t marker) { return TrackEvent{std::vector<std::uint8_t>{marker}}; }

// Subscribes and returns what the sink has seen so far and will see later.
std::shared_ptr<std::vector<std::string>> subscribe_recorder(BufferedRemoteTrack& track) {
    auto seen = std::make_shared<std::vector<std::string>>();
    track.subscribe([seen](std::optional<TrackEvent> event) {
        if (!event)
            seen->push_back("end");
        else if (!event->rtp_packet)
            seen->push_back("other");
        else
            seen->push_back(std::to_string(event->rtp_packet->front()));
    });
    return seen;
}

TEST(BufferedRemoteTrack, EventsBeforeSubscribingArriveInOrderThenTheEndOnce) {
    BufferedRemoteTrack track;
    track.deliver(packet(1));
    track.deliver(TrackEvent{});
    track.deliver(packet(2));
    track.end();
    track.deliver(packet(3));
    track.end();
    EXPECT_EQ(*subscribe_recorder(track), (std::vector<std::string>{"1", "other", "2", "end"}));
}

TEST(BufferedRemoteTrack, EventsAfterSubscribingGoStraightThrough) {
    BufferedRemoteTrack track;
    auto seen = subscribe_recorder(track);
    track.deliver(packet(7));
    track.end();
    track.end();
    EXPECT_EQ(*seen, (std::vector<std::string>{"7", "end"}));
}

}  // namespace
}  // namespace tavrin::webrtc
