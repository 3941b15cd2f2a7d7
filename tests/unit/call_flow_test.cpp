// The "offer" and "answer" roles run in-process against a fake stack and a clock the test moves:
// what the operator is told and asked, the signal file written, the peer's file read from the path
// typed, and the set-up's time limits, exactly at their length.

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include <filesystem>
#include <fstream>
#include <list>

#include "../support/input_stream.h"
#include "../support/recording_status_sink.h"
#include "../support/slurp.h"
#include "../support/temp_dir.h"
#include "call/call_constants.h"
#include "call/call_flow.h"
#include "call/peer_settings.h"
#include "call_media_fakes.h"
#include "core/output_contract.h"

namespace tavrin {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using webrtc::SdpType;
using webrtc::SessionDescription;

// A clock that moves only by advance(). Each wait parks on a timer that never expires by itself;
// advance() wakes those whose limit has passed, and a cancelled wait wakes the same way.
class HandMovedClock final : public WaitClock {
public:
    asio::awaitable<void> wait(std::chrono::steady_clock::duration limit) override {
        asio::steady_timer parked(co_await asio::this_coro::executor, std::chrono::steady_clock::time_point::max());
        auto waiting = waits_.insert(waits_.end(), Wait{now_ + limit, limit, &parked});
        co_await parked.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
        waits_.erase(waiting);
    }
    void advance(std::chrono::steady_clock::duration by) {
        now_ += by;
        for (auto& w : waits_)
            if (w.until <= now_) w.timer->cancel();
    }
    // The limits of the waits now parked, in the order they began.
    std::vector<std::chrono::steady_clock::duration> waiting() const {
        std::vector<std::chrono::steady_clock::duration> limits;
        for (const auto& w : waits_) limits.push_back(w.limit);
        return limits;
    }

private:
    struct Wait {
        std::chrono::steady_clock::duration until;
        std::chrono::steady_clock::duration limit;
        asio::steady_timer* timer;
    };
    std::chrono::steady_clock::duration now_{};
    std::list<Wait> waits_;
};

// What the fake stack does and what it was given.
struct StackScript {
    bool gathers = true;   // reports gathering complete once the local description is set
    bool connects = true;  // reports Connected once both descriptions are set
    std::optional<webrtc::Configuration> configuration;
    std::optional<webrtc::TrackDescription> track;
    std::vector<SessionDescription> remote;
    int closes = 0;
};

// A peer connection whose peer is a mirror: whatever the local track sends comes back on the
// remote track, so a connected call runs its whole media phase.
class ScriptedPeer final : public webrtc::PeerConnection {
public:
    ScriptedPeer(StackScript& script, std::shared_ptr<webrtc::Handler> handler)
        : script_(script), handler_(std::move(handler)) {
        local_->forward = [r = remote_](const Bytes& p) { r->push(webrtc::TrackEvent{p}); };
    }
    Result<std::shared_ptr<webrtc::LocalTrack>> add_track(const webrtc::TrackDescription& track) override {
        script_.track = track;
        return std::shared_ptr<webrtc::LocalTrack>(local_);
    }
    Result<SessionDescription> create_offer() override { return SessionDescription{SdpType::Offer, "v=0 offer"}; }
    Result<SessionDescription> create_answer() override { return SessionDescription{SdpType::Answer, "v=0 answer"}; }
    Result<void> set_local_description(const SessionDescription& description) override {
        local_description_ = description;
        if (script_.gathers) handler_->on_ice_gathering_state_change(webrtc::IceGatheringState::Complete);
        connect_when_described();
        return {};
    }
    // As the real stack does, the peer's track counts as arrived once its description is applied.
    Result<void> set_remote_description(const SessionDescription& description) override {
        script_.remote.push_back(description);
        handler_->on_track(remote_);
        connect_when_described();
        return {};
    }
    std::optional<SessionDescription> local_description() override { return local_description_; }
    Result<void> close() override {
        ++script_.closes;
        remote_->push(std::nullopt);
        handler_->on_peer_connection_state_change(webrtc::PeerConnectionState::Closed);
        return {};
    }

private:
    void connect_when_described() {
        if (script_.connects && local_description_ && !script_.remote.empty())
            handler_->on_peer_connection_state_change(webrtc::PeerConnectionState::Connected);
    }

    StackScript& script_;
    std::shared_ptr<webrtc::Handler> handler_;
    std::shared_ptr<RecordingLocalTrack> local_ = std::make_shared<RecordingLocalTrack>();
    std::shared_ptr<LiveRemoteTrack> remote_ = std::make_shared<LiveRemoteTrack>();
    std::optional<SessionDescription> local_description_;
};

class ScriptedStack final : public webrtc::PeerConnectionFactory {
public:
    explicit ScriptedStack(StackScript& script) : script_(script) {}
    Result<std::unique_ptr<webrtc::PeerConnection>> build(const webrtc::Configuration& configuration,
                                                          std::shared_ptr<webrtc::Handler> handler) override {
        script_.configuration = configuration;
        return std::unique_ptr<webrtc::PeerConnection>(std::make_unique<ScriptedPeer>(script_, std::move(handler)));
    }

private:
    StackScript& script_;
};

// Runs the call from a fresh working folder, where its signal file goes.
class CallFlow : public ::testing::Test {
protected:
    CallFlow() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(folder_.path()); }
    ~CallFlow() override {
        workers_.stop();
        workers_.join();
        std::filesystem::current_path(previous_);
    }

    void put(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

    // Starts the call; typed is what the operator types at the prompt.
    void start(CallSide side, std::string typed) {
        typed_ = std::move(typed);
        input_ = input_stream(typed_);
        ASSERT_TRUE(input_);
        settings_.stun_host = "stun.example";
        asio::co_spawn(entry_, run_call(side, settings_, CallDevices{stack_, clock_, input_.get()}, workers_.get_executor()),
                       [this](std::exception_ptr thrown, Result<void> result) {
                           if (thrown) std::rethrow_exception(thrown);
                           result_.emplace(std::move(result));
                       });
    }
    // Runs what is ready until the call ends or waits only on the clock.
    void settle() {
        for (int round = 0; round < 2000 && !result_; ++round) {
            entry_.restart();
            entry_.run_for(5ms);
            if (!clock_.waiting().empty() && entry_.poll() == 0) return;
        }
    }
    Result<void> finish() {
        while (!result_) {
            entry_.restart();
            entry_.run_for(50ms);
        }
        return std::move(*result_);
    }

    StackScript script_;
    HandMovedClock clock_;
    RecordingStatusSink printed_;
    std::optional<Result<void>> result_;

private:
    TempDir folder_;
    std::filesystem::path previous_;
    ScriptedStack stack_{script_};
    Settings settings_;
    std::string typed_;
    Owned<std::FILE, std::fclose> input_{nullptr};
    asio::io_context entry_;
    asio::thread_pool workers_{2};
};

// Each role: the files, and everything printed up to the media phase, in order.
struct RoleCase {
    CallSide side;
    std::string written_file;
    std::string peer_file;
    std::string peer_json;
    std::string setup;
    SdpType peer_kind;
};

const RoleCase offering{
    CallSide::Offering,
    "k2d-offer.json",
    "k2d-answer.json",
    R"({"type": "answer", "sdp": "v=0 theirs"})",
    "PEER_BUILD=PASS\nLOCAL_AUDIO_TRACK_ADD=PASS\nICE_GATHERING_STATE=Complete\nSIGNAL_FILE_CREATED=k2d-offer.json\n"
    "COPY k2d-offer.json TO ANSWER MACHINE.\nENTER ANSWER JSON PATH: REMOTE_TRACK=OBSERVED\n"
    "CONNECTION_STATE=Connected\nREMOTE_ANSWER_APPLIED=PASS\nWEBRTC_DIFFERENT_NETWORK_CONNECTION=PASS\n",
    SdpType::Answer,
};
const RoleCase answering{
    CallSide::Answering,
    "k2d-answer.json",
    "k2d-offer.json",
    R"({"type": "offer", "sdp": "v=0 theirs"})",
    "PEER_BUILD=PASS\nLOCAL_AUDIO_TRACK_ADD=PASS\nENTER OFFER JSON PATH: REMOTE_TRACK=OBSERVED\n"
    "REMOTE_OFFER_APPLIED=PASS\nICE_GATHERING_STATE=Complete\nCONNECTION_STATE=Connected\n"
    "SIGNAL_FILE_CREATED=k2d-answer.json\nCOPY k2d-answer.json TO OFFER MACHINE.\n"
    "WEBRTC_DIFFERENT_NETWORK_CONNECTION=PASS\n",
    SdpType::Offer,
};

TEST_F(CallFlow, EachRoleWritesItsFileReadsThePeersAndRunsTheCall) {
    for (const RoleCase* role : {&offering, &answering}) {
        SCOPED_TRACE(role->written_file);
        script_ = StackScript{};
        result_.reset();
        std::filesystem::remove(role->written_file);
        // The path as typed: blanks around it are not part of it.
        put("peer " + role->peer_file, role->peer_json);
        start(role->side, "  peer " + role->peer_file + " \t\r\n");
        auto result = finish();
        const std::string out = printed_.take();
        ASSERT_TRUE(result) << result.error().text() << "\n" << out;

        EXPECT_EQ(out.substr(0, role->setup.size()), role->setup);
        EXPECT_TRUE(out.ends_with(contract::final_state_block)) << out;

        ASSERT_EQ(script_.remote.size(), 1u);
        EXPECT_EQ(script_.remote[0].type, role->peer_kind);
        EXPECT_EQ(script_.remote[0].sdp, "v=0 theirs");
        const std::string own = role->side == CallSide::Offering ? "offer" : "answer";
        EXPECT_EQ(slurp(role->written_file), "{\n  \"type\": \"" + own + "\",\n  \"sdp\": \"v=0 " + own + "\"\n}");
        EXPECT_EQ(script_.closes, 1);

        // What the call gives the stack is the call's own: its codec, ids, SSRC and STUN server.
        ASSERT_TRUE(script_.configuration);
        EXPECT_EQ(script_.configuration->codec.payload_type, call_payload_type);
        EXPECT_EQ(script_.configuration->codec.clock_rate, static_cast<std::uint32_t>(call_sample_rate));
        EXPECT_EQ(script_.configuration->codec.channels, call_channels);
        ASSERT_EQ(script_.configuration->ice_servers.size(), 1u);
        EXPECT_EQ(script_.configuration->ice_servers[0].url, "stun:stun.example:19302");
        ASSERT_TRUE(script_.track);
        EXPECT_EQ(script_.track->stream_id, contract::stream_id);
        EXPECT_EQ(script_.track->track_id, contract::track_id);
        EXPECT_EQ(script_.track->ssrc, call_ssrc);
    }
}

// A signal file whose description holds `count` host candidates at `address`, after one at 10.0.0.9.
std::string signal_file_with_candidates(const std::string& kind, int count, const std::string& address) {
    std::string sdp = "v=0\\r\\na=candidate:1 1 udp 2130706431 10.0.0.9 9 typ host\\r\\n";
    for (int i = 0; i < count; ++i)
        sdp += "a=candidate:1 1 udp 2130706431 " + address + " " + std::to_string(40000 + i) + " typ host\\r\\n";
    return R"({"type": ")" + kind + R"(", "sdp": ")" + sdp + R"("})";
}

// The peer's candidates are bounded on either side before the stack is given its description:
// one of an address no check may go to never reaches the stack, and a file with too many is
// refused whole, with nothing given to the stack and no file of ours written.
TEST_F(CallFlow, ThePeersCandidatesAreBoundedBeforeTheStackSeesThem) {
    for (const RoleCase* role : {&offering, &answering}) {
        SCOPED_TRACE(role->written_file);
        const std::string kind = role->side == CallSide::Offering ? "answer" : "offer";
        script_ = StackScript{};
        result_.reset();
        std::filesystem::remove(role->written_file);
        put("peer.json", signal_file_with_candidates(kind, 1, "127.0.0.1"));
        start(role->side, "peer.json\n");
        auto result = finish();
        printed_.take();
        ASSERT_TRUE(result) << result.error().diagnostic();
        ASSERT_EQ(script_.remote.size(), 1u);
        EXPECT_EQ(script_.remote[0].sdp, "v=0\r\na=candidate:1 1 udp 2130706431 10.0.0.9 9 typ host\r\n");

        script_ = StackScript{};
        result_.reset();
        std::filesystem::remove(role->written_file);
        put("peer.json", signal_file_with_candidates(kind, 300, "10.0.0.1"));
        start(role->side, "peer.json\n");
        result = finish();
        const std::string out = printed_.take();
        ASSERT_FALSE(result) << out;
        EXPECT_EQ(result.error().diagnostic(), contract::code_diagnostic("SIGNAL_FILE_TOO_MANY_CANDIDATES"));
        EXPECT_TRUE(out.ends_with(role->side == CallSide::Offering ? "ENTER ANSWER JSON PATH: " : "ENTER OFFER JSON PATH: "))
            << out;
        EXPECT_TRUE(script_.remote.empty());
        EXPECT_EQ(std::filesystem::exists(role->written_file), role->side == CallSide::Offering);
    }
}

// A peer file the call cannot use ends it after the prompt, with the stack never given it.
TEST_F(CallFlow, APeerFileThatCannotBeUsedEndsTheCallAtThePrompt) {
    struct Case {
        std::string name;
        std::string typed;
        std::optional<std::string> file;  // written to "answer.json" first
        std::string error;                 // a part of the diagnostic
    };
    const std::vector<Case> cases = {
        {"unknown kind", "answer.json\n", R"({"type": "bogus", "sdp": "x"})", contract::unknown_variant_text("bogus")},
        {"not JSON", "answer.json\n", "k2d", "JSON"},
        {"no such file", "missing.json\n", std::nullopt, ""},
        {"nothing typed", "", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script_ = StackScript{};
        result_.reset();
        std::filesystem::remove("answer.json");
        if (c.file) put("answer.json", *c.file);
        start(CallSide::Offering, c.typed);
        auto result = finish();
        const std::string out = printed_.take();
        ASSERT_FALSE(result) << out;
        EXPECT_NE(result.error().diagnostic().find(c.error), std::string::npos) << result.error().diagnostic();
        EXPECT_TRUE(out.ends_with("ENTER ANSWER JSON PATH: ")) << out;
        EXPECT_TRUE(script_.remote.empty());
    }
}

// Each limit of the set-up holds the call exactly as long as it says, on the call's clock.
TEST_F(CallFlow, TheSetUpWaitsItsLimitsToTheEndAndNoLonger) {
    struct Case {
        std::string name;
        bool gathers;
        bool connects;
        std::chrono::seconds limit;
        std::string code;
        std::string last_printed;
    };
    const std::vector<Case> cases = {
        {"gathering", false, true, 20s, "ICE_GATHER_TIMEOUT", "LOCAL_AUDIO_TRACK_ADD=PASS\n"},
        {"connection", true, false, 60s, "WEBRTC_CONNECTION_TIMEOUT", "REMOTE_TRACK=OBSERVED\nREMOTE_ANSWER_APPLIED=PASS\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script_ = StackScript{};
        script_.gathers = c.gathers;
        script_.connects = c.connects;
        result_.reset();
        put("answer.json", R"({"type": "answer", "sdp": "v=0 theirs"})");
        start(CallSide::Offering, "answer.json\n");

        settle();
        ASSERT_FALSE(result_) << printed_.take();
        EXPECT_EQ(clock_.waiting(), std::vector<std::chrono::steady_clock::duration>{c.limit});
        clock_.advance(c.limit - 1ms);
        settle();
        EXPECT_FALSE(result_) << "ended before its limit";

        clock_.advance(1ms);
        auto result = finish();
        const std::string out = printed_.take();
        ASSERT_FALSE(result) << out;
        EXPECT_EQ(result.error().diagnostic(), contract::code_diagnostic(c.code));
        EXPECT_TRUE(out.ends_with(c.last_printed)) << out;
        EXPECT_TRUE(clock_.waiting().empty());
    }
}

}  // namespace
}  // namespace tavrin
