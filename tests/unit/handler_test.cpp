// The call's event handler: its lines and the one-slot channels.

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include "../support/recording_status_sink.h"
#include "call/handler.h"

namespace tavrin {
namespace {

using webrtc::IceGatheringState;
using webrtc::PeerConnectionState;

// Takes a callback and drops it, so no track event ever arrives. The track test needs only its
// address and its reference count.
class NoTrack : public webrtc::RemoteTrack {
public:
    void subscribe(std::function<void(std::optional<webrtc::TrackEvent>)>) override {}
};

struct CallHandlerEvents : ::testing::Test {
    asio::io_context context;
    // Each of the three channels has room for one message, so a message sent while nobody is
    // receiving is kept and another finds no room. The fixture keeps its own pointers to them,
    // which lets a test look into a channel even after the handler is gone.
    std::shared_ptr<GatherCompleteChannel> gather = std::make_shared<GatherCompleteChannel>(context, 1);
    std::shared_ptr<RemoteTrackChannel> tracks = std::make_shared<RemoteTrackChannel>(context, 1);
    std::shared_ptr<ConnectedChannel> connected = std::make_shared<ConnectedChannel>(context, 1);
    std::shared_ptr<CallHandler> handler = std::make_shared<CallHandler>(gather, tracks, connected);
    testing::RecordingStatusSink printed;
};

// A Connected that comes before the call flow waits, and is then followed by other states, still
// leaves its message for the wait.
TEST_F(CallHandlerEvents, ConnectedLeavesOneMessageThatLaterStatesKeep) {
    handler->on_peer_connection_state_change(PeerConnectionState::Connecting);
    EXPECT_FALSE(connected->ready());
    handler->on_peer_connection_state_change(PeerConnectionState::Connected);
    // The message can be seen without running the io_context, because it already sits in the
    // channel's buffer when the call returns.
    EXPECT_TRUE(connected->ready());
    handler->on_peer_connection_state_change(PeerConnectionState::Disconnected);
    handler->on_peer_connection_state_change(PeerConnectionState::Closed);
    // Nothing has received yet, so this is still the message from Connected: neither Disconnected
    // nor Closed takes it back.
    EXPECT_TRUE(connected->ready());
    EXPECT_EQ(printed.take(),
              "CONNECTION_STATE=Connecting\nCONNECTION_STATE=Connected\nCONNECTION_STATE=Disconnected\n"
              "CONNECTION_STATE=Closed\n");
}

TEST_F(CallHandlerEvents, SecondCompleteFindsTheChannelFullAndIsDropped) {
    handler->on_ice_gathering_state_change(IceGatheringState::Gathering);
    EXPECT_FALSE(gather->ready());
    handler->on_ice_gathering_state_change(IceGatheringState::Complete);
    handler->on_ice_gathering_state_change(IceGatheringState::Complete);
    EXPECT_EQ(printed.take(),
              "ICE_GATHERING_STATE=Gathering\nICE_GATHERING_STATE=Complete\nICE_GATHERING_STATE=Complete\n");
    int received = 0;
    // try_receive calls the lambda at once when a message is there and returns false on an open,
    // empty channel, so the loop drains it. Only messages without an error are counted: two
    // Complete states give 1, although both printed their line.
    while (gather->try_receive([&](asio::error_code ec, std::monostate) { received += !ec; })) {
    }
    EXPECT_EQ(received, 1);
}

TEST_F(CallHandlerEvents, FirstTrackIsPassedOnASecondOneReleased) {
    auto first = std::make_shared<NoTrack>();
    auto second = std::make_shared<NoTrack>();
    handler->on_track(first);
    handler->on_track(second);
    EXPECT_EQ(printed.take(), "REMOTE_TRACK=OBSERVED\nREMOTE_TRACK=OBSERVED\n");
    // A count of 1 means that only the local variable still holds the second track. A copy kept by
    // the handler or stuck in the channel would make it 2.
    EXPECT_EQ(second.use_count(), 1);
    std::shared_ptr<webrtc::RemoteTrack> got;
    EXPECT_TRUE(tracks->try_receive([&](asio::error_code, std::shared_ptr<webrtc::RemoteTrack> t) { got = t; }));
    EXPECT_EQ(got, first);
}

TEST_F(CallHandlerEvents, DroppingTheHandlerClosesItsChannels) {
    // The fixture holds the only pointer this test knows of, so the reset is meant to destroy the
    // handler. Anyone waiting on a channel then learns that no message can come.
    handler.reset();
    EXPECT_FALSE(gather->is_open());
    EXPECT_FALSE(tracks->is_open());
    EXPECT_FALSE(connected->is_open());
}

}  // namespace
}  // namespace tavrin
