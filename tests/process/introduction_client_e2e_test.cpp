// The "introduction" and "add-intercom" roles run as programs against the local introduction
// authority over real HTTPS on the loopback interface.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../support/local_authority.h"
#include "../support/local_seat.h"
#include "../support/program_texts.h"
#include "../support/run_program.h"
#include "../support/svg_qr_reader.h"
#include "../support/temp_dir.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::slurp;

const std::string kBannerEnd = "STUN_SERVER=stun.test.invalid:19302\n\n";

using testing::code_line;

// Everything after the banner.
std::string after_banner(const std::string& out) {
    auto at = out.find(kBannerEnd);
    return at == std::string::npos ? out : out.substr(at + kBannerEnd.size());
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    if (!fs::exists(dir)) return names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class IntroductionService : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        state_dir_ = std::make_unique<testing::TempDir>();
        authority_ = std::make_unique<testing::LocalAuthority>(state_dir_->path());
    }
    static void TearDownTestSuite() {
        authority_.reset();
        state_dir_.reset();
    }

    void SetUp() override { testing::provision_seat(local_app_data_, "seat-a"); }
    fs::path outbound() const { return local_app_data_ / "Tavrin" / "Introductions" / "Outbound"; }

    // Runs a role with the service URL = authority + behaviour (path segments before the endpoint).
    ProgramRun run(const std::string& role, const std::string& behaviour = "",
                   std::map<std::string, std::string> env = {}) {
        std::map<std::string, std::string> base = {
            {"TAVRIN_STUN_HOST", "stun.test.invalid"},
            {"LOCALAPPDATA", local_app_data_.string()},
            {"TAVRIN_INTRODUCTION_SERVICE_URL", authority_->url() + behaviour},
            {"TAVRIN_INTRODUCTION_PUBLIC_KEY", authority_->public_key()},
            {"TAVRIN_CA_FILE", authority_->ca_file()},
        };
        for (auto& [k, v] : env) base[k] = v;
        return testing::run_program_process({.args = {role}, .env = base});
    }

    static std::string requests_seen() { return slurp(authority_->requests_log().string()); }

    static inline std::unique_ptr<testing::TempDir> state_dir_;
    static inline std::unique_ptr<testing::LocalAuthority> authority_;
    testing::TempDir root_;
    // A blank in the path, as in many user folders.
    const fs::path local_app_data_ = root_.path() / "Local App Data";
};

TEST_F(IntroductionService, StoresTheReceivedBytesAndAMatchingQrPicture) {
    const size_t requests_before = lines_of(requests_seen()).size();
    auto r = run("introduction", "/pretty");  // indented, with a final line end
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    auto names = files_in(outbound());
    ASSERT_EQ(names.size(), 2u);
    const std::string id = names[0].substr(0, names[0].size() - std::string(".json").size());
    const fs::path json_path = outbound() / (id + ".json"), svg_path = outbound() / (id + ".svg");
    const std::string stored = slurp(json_path.string());
    auto envelope = nlohmann::json::parse(stored);
    const auto& intro = envelope["introduction"];
    EXPECT_EQ(after_banner(r.out),
              "ROLE=introduction\n"
              "INTRODUCTION_ID=" + id + "\n"
              "FROM_SEAT_ID=seat-a\n"
              "SEAT_ENTITLEMENT_ID=entitlement-local\n"
              "INTRODUCTION_EXPIRES_AT_UNIX=" + std::to_string(intro["expires_at_unix"].get<std::uint64_t>()) + "\n"
              "ALM_ISSUER_ID=alm-local\n"
              "INTRODUCTION_JSON_PATH=" + json_path.string() + "\n"
              "INTRODUCTION_QR_PATH=" + svg_path.string() + "\n"
              "SIGNED_INTRODUCTION_PERSISTED=PASS\n"
              "TAVRIN_QR_GENERATED=PASS\n"
              "ALM_NETWORK_INTRODUCTION_CLIENT=PASS\n");
    EXPECT_EQ(intro["introduction_id"], id);
    EXPECT_EQ(stored.substr(stored.size() - 2), "}\n");  // the service's own layout, kept
    EXPECT_EQ(testing::read_qr_codes_in_svg(svg_path), std::vector<std::string>{stored});

    // One request, as JSON, naming this seat.
    auto requests = lines_of(requests_seen());
    ASSERT_EQ(requests.size(), requests_before + 1);
    auto request = nlohmann::json::parse(requests.back());
    EXPECT_EQ(request["path"], "/pretty/v1/introduction/create");
    EXPECT_EQ(request["content_type"], "application/json");
    EXPECT_EQ(request["body"], "{\"seat_id\":\"seat-a\"}");
}

struct FailedRequest {
    std::string name;
    std::string behaviour;
    std::string error_line;
};

class IntroductionServiceFailure : public IntroductionService,
                                   public ::testing::WithParamInterface<FailedRequest> {};

// Each failure ends the run after the role line, with one error line and nothing stored.
TEST_P(IntroductionServiceFailure, EndsWithTheErrorAndStoresNothing) {
    auto r = run("introduction", GetParam().behaviour);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(after_banner(r.out), "ROLE=introduction\n");
    EXPECT_EQ(r.err, GetParam().error_line);
    EXPECT_EQ(files_in(outbound()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Responses, IntroductionServiceFailure,
    ::testing::Values(
        FailedRequest{"ForbiddenWithLineEnd", "/status/403/forbidden%0A",
                      code_line("INTRODUCTION_HTTP_ERROR:403:forbidden")},
        FailedRequest{"ServerErrorEmptyBody", "/status/500/", code_line("INTRODUCTION_HTTP_ERROR:500:")},
        FailedRequest{"ServerErrorJsonBody", "/status/500/%20%7B%22error%22%3A%22down%22%7D%0D%0A",
                      code_line("INTRODUCTION_HTTP_ERROR:500:{\\\"error\\\":\\\"down\\\"}")},
        FailedRequest{"UnicodeBlanksTrimmed", "/status/429/%C2%A0slow%20down%E3%80%80",
                      code_line("INTRODUCTION_HTTP_ERROR:429:slow down")},
        FailedRequest{"Expired", "/expired", code_line("INTRODUCTION_VERIFY_FAILED:Introduction(Expired)")},
        FailedRequest{"OtherSeat", "/other-seat", code_line("INTRODUCTION_VERIFY_FAILED:SeatBindingMismatch")},
        FailedRequest{"UnsafeId", "/unsafe-id", code_line("INTRODUCTION_ID_NOT_FILENAME_SAFE")},
        // Names Windows takes for devices: refused here too, so both systems store the same ids.
        FailedRequest{"WindowsDeviceName", "/fixed-id/CON", code_line("INTRODUCTION_ID_NOT_FILENAME_SAFE")},
        FailedRequest{"WindowsDeviceNameInLowerCase", "/fixed-id/lpt1", code_line("INTRODUCTION_ID_NOT_FILENAME_SAFE")}),
    [](const auto& info) { return info.param.name; });

TEST_F(IntroductionService, BodyThatIsNotAnEnvelopeFailsWithTheReaderError) {
    auto r = run("introduction", "/status/200/%7B%22introduction%22%3A1%7D");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(after_banner(r.out), "ROLE=introduction\n");
    EXPECT_TRUE(r.err.starts_with("Error: ")) << r.err;
    EXPECT_EQ(r.err.find("Custom {"), std::string::npos) << r.err;  // the reader's own text
    EXPECT_EQ(files_in(outbound()), std::vector<std::string>{});
}

TEST_F(IntroductionService, SignatureOfAnotherAuthorityIsRefused) {
    // A valid key, but not the one the local authority signs with.
    auto r = run("introduction", "", {{"TAVRIN_INTRODUCTION_PUBLIC_KEY", "O2onvM62pC1io6jQKm8Nc2UyFXcd4kOmOsBIoYtZ2ik="}});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, code_line("INTRODUCTION_VERIFY_FAILED:InvalidSignature"));
    EXPECT_EQ(files_in(outbound()), std::vector<std::string>{});
}

TEST_F(IntroductionService, UntrustedCertificateFailsWithTheClientError) {
    auto r = run("introduction", "", {{"TAVRIN_CA_FILE", ""}});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(after_banner(r.out), "ROLE=introduction\n");
    EXPECT_NE(r.err.find("SSL certificate problem"), std::string::npos) << r.err;
    EXPECT_EQ(files_in(outbound()), std::vector<std::string>{});
}

// A CA file that cannot be read ends the exchange with the HTTPS client's error, which names the
// file as it was given: missing, a folder, or in quotation marks as Explorer's "Copy as path"
// gives it. The Windows program gives the same line (tests/windows/same_output_test.py).
TEST_F(IntroductionService, UnreadableCaFileIsNamedInTheClientError) {
    const std::string quoted = "\"" + authority_->ca_file() + "\"";
    for (const std::string& ca_file : {(root_.path() / "absent.pem").string(), root_.path().string(), quoted}) {
        SCOPED_TRACE(ca_file);
        auto r = run("introduction", "", {{"TAVRIN_CA_FILE", ca_file}});
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(after_banner(r.out), "ROLE=introduction\n");
        EXPECT_EQ(r.err, "Error: Problem with the SSL CA cert (path? access rights?): error setting certificate file: " +
                             ca_file + "\n");
        EXPECT_EQ(files_in(outbound()), std::vector<std::string>{});
    }
}

// Without this seat's identity or a service to ask, nothing reaches the network.
TEST_F(IntroductionService, MissingSeatOrServiceFailsBeforeAnyRequest) {
    const std::string before = requests_seen();

    auto no_url = run("introduction", "", {{"TAVRIN_INTRODUCTION_SERVICE_URL", ""}});
    EXPECT_EQ(no_url.exit_status, 1);
    EXPECT_EQ(no_url.err, code_line("INTRODUCTION_SERVICE_URL_NOT_CONFIGURED"));

    fs::remove(local_app_data_ / "Tavrin" / "seat.json");
    auto no_seat = run("introduction");
    EXPECT_EQ(no_seat.exit_status, 1);
    EXPECT_EQ(no_seat.err, code_line("LOCAL_SEAT_NOT_PROVISIONED"));

    EXPECT_EQ(requests_seen(), before);
}

TEST_F(IntroductionService, SameIdentifierTwiceFailsAtTheJsonFileAndKeepsTheFirstFiles) {
    const std::string behaviour = "/fixed-id/intro-twice-" + std::to_string(getpid());
    auto first = run("introduction", behaviour);
    ASSERT_EQ(first.exit_status, 0) << first.err;
    auto names = files_in(outbound());
    ASSERT_EQ(names.size(), 2u);
    const std::string json_before = slurp((outbound() / names[0]).string());
    const std::string svg_before = slurp((outbound() / names[1]).string());

    auto second = run("introduction", behaviour);
    EXPECT_EQ(second.exit_status, 1);
    EXPECT_EQ(after_banner(second.out), "ROLE=introduction\n");
    EXPECT_EQ(second.err, "Error: File exists (os error 17)\n");
    EXPECT_EQ(files_in(outbound()), names);
    EXPECT_EQ(slurp((outbound() / names[0]).string()), json_before);
    EXPECT_EQ(slurp((outbound() / names[1]).string()), svg_before);
}

TEST_F(IntroductionService, TooLargeForAQrCodeKeepsTheJsonFileOnly) {
    auto r = run("introduction", "/size/2332");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, code_line("INTRODUCTION_QR_PAYLOAD_TOO_LARGE"));
    auto names = files_in(outbound());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].ends_with(".json"));
    EXPECT_EQ(fs::file_size(outbound() / names[0]), 2332u);
}

TEST_F(IntroductionService, LargestResponseThatFitsDecodesBackFromItsPicture) {
    auto r = run("introduction", "/size/2331");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    auto names = files_in(outbound());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(testing::read_qr_codes_in_svg(outbound() / names[1]),
              std::vector<std::string>{slurp((outbound() / names[0]).string())});
}

// A body over the limit ends the exchange, whether its length is given up front or it never ends;
// nothing is stored.
class OversizedResponse : public IntroductionService, public ::testing::WithParamInterface<std::string> {};

TEST_P(OversizedResponse, IsRefusedAndNothingIsStored) {
    auto r = run("introduction", GetParam());
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(after_banner(r.out), "ROLE=introduction\n");
    EXPECT_EQ(r.err, code_line("INTRODUCTION_RESPONSE_TOO_LARGE"));
    EXPECT_EQ(files_in(outbound()).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(IntroductionService, OversizedResponse,
                         ::testing::Values("/size/65537", "/endless"),
                         [](const auto& info) { return info.param == "/endless" ? "Endless" : "DeclaredLength"; });

// The largest body within the limit is read whole and goes on to the next check.
TEST_F(IntroductionService, ResponseAtTheLimitIsRead) {
    auto r = run("introduction", "/size/65536");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, code_line("INTRODUCTION_QR_PAYLOAD_TOO_LARGE"));
}

// add-intercom, with a stand-in opener on PATH that records its arguments and exits with the
// code it is told.
class AddIntercom : public IntroductionService {
protected:
    void SetUp() override {
        IntroductionService::SetUp();
        bin_ = root_.path() / "bin";
        fs::create_directories(bin_);
        const fs::path opener = bin_ / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$OPENER_LOG\"\nexit \"$OPENER_EXIT\"\n";
        fs::permissions(opener, fs::perms::owner_all);
    }
    ProgramRun run_add_intercom(const std::string& opener_exit, const std::string& behaviour = "") {
        return run("add-intercom", behaviour,
                   {{"PATH", bin_.string() + ":/usr/bin:/bin"},
                    {"OPENER_LOG", (root_.path() / "opener.log").string()},
                    {"OPENER_EXIT", opener_exit}});
    }
    std::string introduction_lines() {
        auto names = files_in(outbound());
        if (names.size() != 2) return "(files: " + std::to_string(names.size()) + ")";
        auto envelope = nlohmann::json::parse(slurp((outbound() / names[0]).string()));
        const auto& intro = envelope["introduction"];
        return "INTRODUCTION_ID=" + intro["introduction_id"].get<std::string>() +
               "\nFROM_SEAT_ID=seat-a\nINTRODUCTION_EXPIRES_AT_UNIX=" +
               std::to_string(intro["expires_at_unix"].get<std::uint64_t>()) + "\n";
    }
    fs::path qr_path() { return outbound() / files_in(outbound()).at(1); }

    fs::path bin_;
};

TEST_F(AddIntercom, ShowsThePictureAndPasses) {
    auto r = run_add_intercom("0");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(after_banner(r.out), "ROLE=add-intercom\nADD_INTERCOM=START\n" + introduction_lines() +
                                       "TAVRIN_QR_DISPLAYED=PASS\nADD_INTERCOM=PASS\n");
    // The path, which holds blanks, arrives as one argument.
    EXPECT_EQ(slurp((root_.path() / "opener.log").string()), "1\n" + qr_path().string() + "\n");
}

// The program ignores SIGPIPE for itself; the viewer it starts must not inherit that.
TEST_F(AddIntercom, OpenerStartsWithSigpipeAtItsDefault) {
    std::ofstream(bin_ / "xdg-open") << "#!/bin/sh\nsed -n 's/^SigIgn:\\t//p' /proc/$$/status > \"$OPENER_LOG\"\n";
    auto r = run_add_intercom("0");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const unsigned long long ignored = std::stoull(slurp((root_.path() / "opener.log").string()), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << std::hex << ignored;
}

TEST_F(AddIntercom, OpenerFailureEndsWithQrDisplayFailedAndKeepsTheFiles) {
    auto r = run_add_intercom("1");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(after_banner(r.out), "ROLE=add-intercom\nADD_INTERCOM=START\n" + introduction_lines());
    EXPECT_EQ(r.err, code_line("QR_DISPLAY_FAILED"));
    EXPECT_EQ(files_in(outbound()).size(), 2u);
}

TEST_F(AddIntercom, OpenerThatCannotStartGivesTheSystemError) {
    fs::remove(bin_ / "xdg-open");
    auto r = run("add-intercom", "", {{"PATH", bin_.string()}});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(after_banner(r.out), "ROLE=add-intercom\nADD_INTERCOM=START\n" + introduction_lines());
    EXPECT_EQ(r.err, "Error: No such file or directory (os error 2)\n");
    EXPECT_EQ(files_in(outbound()).size(), 2u);
}

TEST_F(AddIntercom, RequestFailureEndsAfterTheStartLine) {
    auto r = run_add_intercom("0", "/status/403/no");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(after_banner(r.out), "ROLE=add-intercom\nADD_INTERCOM=START\n");
    EXPECT_EQ(r.err, code_line("INTRODUCTION_HTTP_ERROR:403:no"));
    EXPECT_FALSE(fs::exists(root_.path() / "opener.log"));
}

}  // namespace
}  // namespace tavrin
