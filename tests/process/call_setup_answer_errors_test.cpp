// The answering side's failures before any network traffic: what the operator typed at the
// prompt, and the file it named. Each run prints exactly the set-up lines and the prompt, then
// one error line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "../support/program_texts.h"
#include "../support/run_program.h"
#include "../support/temp_dir.h"

namespace tavrin {
namespace {

using testing::run_program_process;

const std::string kSetupOutput =
    testing::expected_banner("127.0.0.1") +
    "ROLE=answer\n"
    "PEER_BUILD=PASS\n"
    "LOCAL_AUDIO_TRACK_ADD=PASS\n"
    "ENTER OFFER JSON PATH: ";

// An answer as another machine would have written it (candidates never used: the run stops first).
const std::string kAnswerFile =
    "{\n  \"type\": \"answer\",\n  \"sdp\": \"v=0\\r\\no=- 1 0 IN IP4 0.0.0.0\\r\\ns=-\\r\\nt=0 0\\r\\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\\r\\nc=IN IP4 0.0.0.0\\r\\na=setup:active\\r\\na=ice-ufrag:abcd\\r\\n"
    "a=ice-pwd:abcdefghijklmnopqrstuvwx\\r\\na=rtcp-mux\\r\\na=sendrecv\\r\\na=rtpmap:111 OPUS/48000/2\\r\\n"
    "a=mid:audio0\\r\\na=fingerprint:sha-256 00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:"
    "66:77:88:99:AA:BB:CC:DD:EE:FF\\r\\n\"\n}";

// The engine's logging switches must not bring its diagnostics out.
const std::map<std::string, std::string> kEnvironment = {
    {"TAVRIN_STUN_HOST", "127.0.0.1"}, {"PION_LOG_TRACE", "all"}, {"PION_LOG_DEBUG", "all"}, {"PION_LOG_WARN", "all"}};

struct AnswerErrorCase {
    std::string name;
    std::string file_bytes;  // written to "carried.json"
    std::string typed;       // standard input
    std::string error_start;
};

class AnsweringSideFails : public ::testing::TestWithParam<AnswerErrorCase> {};

TEST_P(AnsweringSideFails, WithTheComponentsError) {
    const auto& c = GetParam();
    const testing::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    std::ofstream(dir / "carried.json", std::ios::binary) << c.file_bytes;

    auto run = run_program_process({.args = {"answer"},
                                    .env = kEnvironment,
                                    .stdin_text = c.typed,
                                    .working_dir = dir.string()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, kSetupOutput);
    EXPECT_TRUE(run.err.starts_with("Error: " + c.error_start)) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "k2d-answer.json"));
}

const std::string kOffer = "{\"type\":\"offer\",\"sdp\":\"v=0\\r\\n\"}";

// An offer whose description names 300 addresses for checks (a crafted one named 3,971).
std::string offer_with_candidates(int count) {
    std::string sdp = "v=0\\r\\no=- 1 0 IN IP4 0.0.0.0\\r\\ns=-\\r\\nt=0 0\\r\\nm=audio 9 UDP/TLS/RTP/SAVPF 111\\r\\n"
                      "c=IN IP4 0.0.0.0\\r\\na=ice-ufrag:abcd\\r\\na=ice-pwd:abcdefghijklmnopqrstuvwx\\r\\n";
    for (int i = 0; i < count; ++i)
        sdp += "a=candidate:1 1 udp 2130706431 203.0.113." + std::to_string(i % 250 + 1) + " " +
               std::to_string(40000 + i) + " typ host\\r\\n";
    return "[\"offer\", \"" + sdp + "\"]";
}

INSTANTIATE_TEST_SUITE_P(
    CallSetup, AnsweringSideFails,
    ::testing::Values(
        AnswerErrorCase{"EndOfInput", kOffer, "", "No such file or directory (os error 2)\n"},
        AnswerErrorCase{"QuotedPath", kOffer, "\"carried.json\"\n", "No such file or directory (os error 2)\n"},
        AnswerErrorCase{"ByteOrderMarkAfterTrimmedPath", "\xEF\xBB\xBF" + kOffer, " \tcarried.json  \r\n",
                        "JSON error: byte-order mark"},
        AnswerErrorCase{"AnswerGivenToTheAnsweringSide", kAnswerFile, "carried.json\n",
                        "WebRTC: setting the remote description: "},
        AnswerErrorCase{"SdpTheStackCannotRead", "[\"offer\", \"no sdp here\"]", "carried.json\n",
                        "WebRTC: setting the remote description: "},
        // Refused before the engine is given any of it.
        AnswerErrorCase{"OfferWithTooManyCandidates", offer_with_candidates(300), "carried.json\n",
                        "Custom { kind: Other, error: \"SIGNAL_FILE_TOO_MANY_CANDIDATES\" }\n"},
        // No media section, so no ICE credentials: refused before any gathering starts.
        AnswerErrorCase{"OfferWithoutMedia", "[\"offer\", \"v=0\\r\\no=- 1 0 IN IP4 0.0.0.0\\r\\ns=-\\r\\nt=0 0\\r\\n\"]",
                        "carried.json\n", "WebRTC: setting the remote description: "}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin
