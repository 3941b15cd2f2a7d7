// Two peer connections in one process, on the loopback address only: the set-up as the call
// does it, then RTP both ways with the same fixed SSRC on both sides, then closing.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "../support/wine.h"
#include "call/call_constants.h"
#include "call/peer_settings.h"
#include "call/webrtc/peer_connection.h"

namespace tavrin::webrtc {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 30s;  // a bound against hanging, never a measurement

// Records what the stack reports and lets the test wait for it.
class RecordingHandler : public Handler {
public:
    // The callbacks change the record only through add, so a change and the wake-up of a waiting
    // test go together under one mutex. Code reading the record while the stack may still report
    // must hold that mutex too, as wait does.
    void on_peer_connection_state_change(PeerConnectionState state) override { add([&] { states.push_back(state); }); }
    void on_ice_gathering_state_change(IceGatheringState state) override { add([&] { gathering.push_back(state); }); }
    void on_track(std::shared_ptr<RemoteTrack> track) override {
        add([&] {
            ++tracks_reported;
            this->track = std::move(track);
        });
    }
    // An empty event marks the end of the track. An event without an RTP packet is dropped, so
    // packets holds whole RTP packets only, in the order they were reported.
    void on_packet(std::optional<TrackEvent> event) {
        add([&] {
            if (!event)
                ended = true;
            else if (event->rtp_packet)
                packets.push_back(*event->rtp_packet);
        });
    }

    // The predicate runs with the mutex held, so it must not lock it again. The result is false
    // when the time runs out with the predicate still false, which is why callers assert it.
    template <class Predicate>
    bool wait(Predicate done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, done);
    }
    // Takes no lock, so that it can serve as a predicate inside wait, which already holds the
    // mutex. The same goes for gathered.
    bool has_state(PeerConnectionState s) const { return std::find(states.begin(), states.end(), s) != states.end(); }
    bool gathered() const {
        return std::find(gathering.begin(), gathering.end(), IceGatheringState::Complete) != gathering.end();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<PeerConnectionState> states;
    std::vector<IceGatheringState> gathering;
    std::shared_ptr<RemoteTrack> track;
    // A count rather than a flag, so that a track reported twice fails the test.
    int tracks_reported = 0;
    std::vector<std::vector<std::uint8_t>> packets;
    bool ended = false;

private:
    // Runs the change before notifying: a woken waiter tests its predicate again and must find the
    // new record.
    template <class Change>
    void add(Change change) {
        std::lock_guard lock(mutex);
        change();
        changed.notify_all();
    }
};

struct Peer {
    std::shared_ptr<RecordingHandler> events = std::make_shared<RecordingHandler>();
    std::unique_ptr<PeerConnection> connection;
    std::shared_ptr<LocalTrack> track;

    // The steps below stop at the first failed Result; call them through ASSERT_NO_FATAL_FAILURE.
    void build() {
        Configuration loopback_only;
        // Port 0 lets the system pick a free port, so two peers in one process do not compete for
        // the same one.
        loopback_only.udp_bind_addresses = {"127.0.0.1:0"};
        loopback_only.codec = tavrin::call_codec();
        auto built = build_peer_connection(loopback_only, events);
        ASSERT_TRUE(built) << built.error().text();
        connection = std::move(*built);
        // The track is added before any description is created, because the description has to
        // announce it: the test looks for its SSRC line in the answer.
        auto added = connection->add_track(tavrin::call_track());
        ASSERT_TRUE(added) << added.error().text();
        track = *added;
    }

    // Serves both offer and answer: the caller creates the description, this sets it and hands
    // back the local one through the reference. It returns void because the ASSERT macros need
    // that.
    void describe(Result<SessionDescription> created, SessionDescription& local) {
        ASSERT_TRUE(created) << created.error().text();
        auto set = connection->set_local_description(*created);
        ASSERT_TRUE(set) << set.error().text();
        // The local description is read back only after gathering is complete, since the test
        // passes candidates on in no other way than inside this text.
        ASSERT_TRUE(events->wait([&] { return events->gathered(); }));
        auto described = connection->local_description();
        ASSERT_TRUE(described);
        local = std::move(*described);
    }
};

// A 12-byte header and 40 equal bytes, 52 in all: version 2, payload type 111 without marker,
// sequence and SSRC with the high byte first, timestamp 0. Sequence 19 becomes the bytes 0, 19.
std::vector<std::uint8_t> rtp_packet(std::uint16_t sequence, std::uint8_t fill) {
    std::vector<std::uint8_t> packet{0x80, 111, std::uint8_t(sequence >> 8), std::uint8_t(sequence), 0, 0, 0, 0,
                                     std::uint8_t(tavrin::call_ssrc >> 24), std::uint8_t(tavrin::call_ssrc >> 16),
                                     std::uint8_t(tavrin::call_ssrc >> 8), std::uint8_t(tavrin::call_ssrc)};
    packet.insert(packet.end(), 40, fill);
    return packet;
}

// The packet must have at least 12 bytes. Bytes 0x13, 0x57, 0x24, 0x68 give 324478056. The casts
// come before the shifts because a byte would otherwise be shifted as a signed int.
std::uint32_t ssrc_of(const std::vector<std::uint8_t>& p) {
    return std::uint32_t(p[8]) << 24 | std::uint32_t(p[9]) << 16 | std::uint32_t(p[10]) << 8 | p[11];
}

TEST(PeerConnectionOnLoopback, BothSendWithTheSameSsrcAndBothReceive) {
#ifdef _WIN32
    if (testing::under_wine()) GTEST_SKIP() << "wine's loopback adapter gives the engine no candidate";
#endif
    Peer offerer, answerer;
    ASSERT_NO_FATAL_FAILURE(offerer.build());
    ASSERT_NO_FATAL_FAILURE(answerer.build());
    SessionDescription offer;
    ASSERT_NO_FATAL_FAILURE(offerer.describe(offerer.connection->create_offer(), offer));
    EXPECT_EQ(offer.type, SdpType::Offer);
    EXPECT_NE(offer.sdp.find("a=candidate:"), std::string::npos);

    auto offer_set = answerer.connection->set_remote_description(offer);
    ASSERT_TRUE(offer_set) << offer_set.error().text();
    // The peer's track is known from its description, before any media.
    EXPECT_EQ(answerer.events->tracks_reported, 1);
    SessionDescription answer;
    ASSERT_NO_FATAL_FAILURE(answerer.describe(answerer.connection->create_answer(), answer));
    EXPECT_EQ(answer.type, SdpType::Answer);
    EXPECT_NE(answer.sdp.find("a=ssrc:324478056 msid:tavrin-k2d-stream tavrin-k2d-track\r\n"), std::string::npos);
    auto answer_set = offerer.connection->set_remote_description(answer);
    ASSERT_TRUE(answer_set) << answer_set.error().text();
    EXPECT_EQ(offerer.events->tracks_reported, 1);

    for (Peer* peer : {&offerer, &answerer}) {
        ASSERT_TRUE(peer->events->wait([&] { return peer->events->has_state(PeerConnectionState::Connected); }));
        ASSERT_TRUE(peer->events->track);
        // A shared pointer captured in the callback would close a ring of handler, track and
        // callback that keeps itself alive.
        std::weak_ptr<RecordingHandler> events = peer->events;  // the handler holds the track
        peer->events->track->subscribe([events](std::optional<TrackEvent> e) {
            if (auto alive = events.lock()) alive->on_packet(std::move(e));
        });
    }

    constexpr int kCount = 20;
    // Sending starts only once both sides are connected and subscribed. As the SSRC is the same
    // both ways, the fill byte alone tells whose packet it is.
    for (int i = 0; i < kCount; ++i) {
        auto offerer_wrote = offerer.track->write_rtp(rtp_packet(i, 0xA0));
        ASSERT_TRUE(offerer_wrote) << offerer_wrote.error().text();
        auto answerer_wrote = answerer.track->write_rtp(rtp_packet(i, 0xB0));
        ASSERT_TRUE(answerer_wrote) << answerer_wrote.error().text();
    }
    // Each side must get the other's fill: the offerer 0xB0, the answerer 0xA0. A packet coming
    // back to its own sender would fail here.
    for (auto [peer, fill] : {std::pair{&offerer, 0xB0}, std::pair{&answerer, 0xA0}}) {
        auto& events = *peer->events;
        ASSERT_TRUE(events.wait([&] { return events.packets.size() >= kCount; })) << events.packets.size();
        // wait has released the mutex on return. It is taken again because a later packet could
        // move the vector's storage while got refers into it.
        std::lock_guard lock(events.mutex);
        for (int i = 0; i < kCount; ++i) {
            const auto& got = events.packets[i];
            ASSERT_EQ(got.size(), 52u);
            EXPECT_EQ(ssrc_of(got), tavrin::call_ssrc);
            EXPECT_EQ(got[1] & 0x7F, 111);
            // Packet i must stand at index i, so a loss, a swap or a renumbering fails the test.
            EXPECT_EQ((got[2] << 8 | got[3]), i);
            EXPECT_EQ(got.back(), fill);
        }
    }

    auto closed = offerer.connection->close();
    ASSERT_TRUE(closed) << closed.error().text();
    // Checked without waiting: the closed state and the end of the track must have been reported
    // by the time close returns.
    EXPECT_TRUE(offerer.events->has_state(PeerConnectionState::Closed));
    EXPECT_TRUE(offerer.events->ended);
    EXPECT_FALSE(offerer.track->write_rtp(rtp_packet(kCount, 0xA0)));
}

}  // namespace
}  // namespace tavrin::webrtc
