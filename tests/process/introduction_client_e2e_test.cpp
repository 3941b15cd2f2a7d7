// The "introduction" role run as a program against the local introduction authority over real
// HTTPS on the loopback interface (add-intercom, which starts with it: add_intercom_test.cpp).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../support/introduction_service.h"
#include "../support/program_texts.h"
#include "../support/run_program.h"
#include "../support/svg_qr_reader.h"
#include "../support/temp_dir.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::slurp;

using testing::after_banner;
using testing::code_line;
using testing::files_in;
using testing::IntroductionService;

// Runs the introduction role against a local HTTPS service and checks the printed lines, the files
// left in the outbound directory and the requests the service recorded. The second argument of
// run() is a path prefix that makes the service answer in a chosen way, so a test picks its
// response there and the program needs no test mode. The request log can hold earlier entries, so
// tests compare it with its state before the run. lines_of splits that log and drops any text
// after the last line feed.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST_F(IntroductionService, StoresTheReceivedBytesAndAMatchingQrPicture) {
    const size_t requests_before = lines_of(requests_seen()).size();
    auto r = run("introduction", "/pretty");  // indented, with a final line end
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    auto names = files_in(outbound());
    ASSERT_EQ(names.size(), 2u);
    // Relies on files_in listing the .json name before the .svg one. The identifier taken from the
    // name is then used for the printed lines and the stored envelope, which ties all three
    // together.
    const std::string id = names[0].substr(0, names[0].size() - std::string(".json").size());
    const fs::path json_path = outbound() / (id + ".json"), svg_path = outbound() / (id + ".svg");
    const std::string stored = slurp(json_path.string());
    auto envelope = nlohmann::json::parse(stored);
    const auto& intro = envelope["introduction"];
    // The service chooses the identifier and the expiry, so both are taken from what was stored
    // and must agree with what was printed.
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
    // Parsing the response and writing it out again would lose the indentation and the final line
    // feed.
    EXPECT_EQ(stored.substr(stored.size() - 2), "}\n");  // the service's own layout, kept
    // Exactly one code, holding the stored file byte for byte, line feed included.
    EXPECT_EQ(testing::read_qr_codes_in_svg(svg_path), std::vector<std::string>{stored});

    // One request, as JSON, naming this seat.
    auto requests = lines_of(requests_seen());
    ASSERT_EQ(requests.size(), requests_before + 1);
    auto request = nlohmann::json::parse(requests.back());
    // The prefix given to run() comes first, followed by the program's own fixed path.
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
    // The service answers normally or not according to the prefix alone; the seat, key and
    // certificate settings are the same as in a successful run.
    auto r = run("introduction", GetParam().behaviour);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(after_banner(r.out), "ROLE=introduction\n");
    EXPECT_EQ(r.err, GetParam().error_line);
    EXPECT_EQ(files_in(outbound()), std::vector<std::string>{});
}

// Bodies are percent-encoded in the prefix. The JSON one decodes to a blank, {"error":"down"} and
// CR LF; the blanks are trimmed and the quotes get a backslash, because the error text is shown as
// a quoted string. %C2%A0 is a no-break space and %E3%80%80 an ideographic space, so trimming is
// not limited to ASCII. An empty body still leaves the colon after the status.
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
    // Decodes to {"introduction":1} with status 200: well-formed JSON of the wrong shape, so
    // neither the status check nor the syntax stops it.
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
    // The signature is checked before anything is written, so a refused introduction leaves no
    // file to clean up.
    EXPECT_EQ(files_in(outbound()), std::vector<std::string>{});
}

TEST_F(IntroductionService, UntrustedCertificateFailsWithTheClientError) {
    auto r = run("introduction", "", {{"TAVRIN_CA_FILE", ""}});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(after_banner(r.out), "ROLE=introduction\n");
    // Looks for part of the message only, so the rest of the HTTPS client's wording may vary.
    EXPECT_NE(r.err.find("SSL certificate problem"), std::string::npos) << r.err;
    EXPECT_EQ(files_in(outbound()), std::vector<std::string>{});
}

// A CA file that cannot be read ends the exchange with the HTTPS client's error, which names the
// file as it was given: missing, a folder, or in quotation marks as Explorer's "Copy as path"
// gives it. The Windows program gives the same line (tests/windows/same_output_test.py).
TEST_F(IntroductionService, UnreadableCaFileIsNamedInTheClientError) {
    // The quotation marks are part of the value and are not stripped, so the client looks for a
    // file whose name contains them and reports them back.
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
    // The whole log is kept, so the single comparison at the end covers both runs.
    const std::string before = requests_seen();

    auto no_url = run("introduction", "", {{"TAVRIN_INTRODUCTION_SERVICE_URL", ""}});
    EXPECT_EQ(no_url.exit_status, 1);
    EXPECT_EQ(no_url.err, code_line("INTRODUCTION_SERVICE_URL_NOT_CONFIGURED"));

    // Removed only after the first run, which therefore fails for the missing address alone. The
    // second run has the address again, since overrides last for one call, and fails for the seat
    // alone.
    fs::remove(local_app_data_ / "Tavrin" / "seat.json");
    auto no_seat = run("introduction");
    EXPECT_EQ(no_seat.exit_status, 1);
    EXPECT_EQ(no_seat.err, code_line("LOCAL_SEAT_NOT_PROVISIONED"));

    EXPECT_EQ(requests_seen(), before);
}

TEST_F(IntroductionService, SameIdentifierTwiceFailsAtTheJsonFileAndKeepsTheFirstFiles) {
    // The process number makes the identifier differ between test processes, while both runs in
    // this test share it.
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
    // The JSON file is created before the picture, so the refusal comes before the .svg is
    // touched, and no extra file is left.
    EXPECT_EQ(files_in(outbound()), names);
    EXPECT_EQ(slurp((outbound() / names[0]).string()), json_before);
    EXPECT_EQ(slurp((outbound() / names[1]).string()), svg_before);
}

TEST_F(IntroductionService, TooLargeForAQrCodeKeepsTheJsonFileOnly) {
    // One byte more than the largest response that fits, 2331, which is tested below.
    auto r = run("introduction", "/size/2332");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, code_line("INTRODUCTION_QR_PAYLOAD_TOO_LARGE"));
    auto names = files_in(outbound());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].ends_with(".json"));
    // The JSON file is complete when the picture fails: it is written first and stays after the
    // error. Its size equals that of the response, so nothing was added or cut.
    EXPECT_EQ(fs::file_size(outbound() / names[0]), 2332u);
}

TEST_F(IntroductionService, LargestResponseThatFitsDecodesBackFromItsPicture) {
    auto r = run("introduction", "/size/2331");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    auto names = files_in(outbound());
    ASSERT_EQ(names.size(), 2u);
    // Reads the picture back and compares it with the file, which shows that a full code loses no
    // byte at the end.
    EXPECT_EQ(testing::read_qr_codes_in_svg(outbound() / names[1]),
              std::vector<std::string>{slurp((outbound() / names[0]).string())});
}

// A body over the limit ends the exchange, whether its length is given up front or it never ends;
// nothing is stored.
class OversizedResponse : public IntroductionService, public ::testing::WithParamInterface<std::string> {};

// Both values end in the same error: 65537 is one byte over the limit of 65536, and the endless
// body can only be stopped by counting what has arrived.
TEST_P(OversizedResponse, IsRefusedAndNothingIsStored) {
    auto r = run("introduction", GetParam());
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(after_banner(r.out), "ROLE=introduction\n");
    EXPECT_EQ(r.err, code_line("INTRODUCTION_RESPONSE_TOO_LARGE"));
    EXPECT_EQ(files_in(outbound()).size(), 0u);
}

// Test names may not contain "/", so the values are given names by hand. A third value would also
// be called DeclaredLength, and GoogleTest refuses duplicate names.
INSTANTIATE_TEST_SUITE_P(IntroductionService, OversizedResponse,
                         ::testing::Values("/size/65537", "/endless"),
                         [](const auto& info) { return info.param == "/endless" ? "Endless" : "DeclaredLength"; });

// The largest body within the limit is read whole and goes on to the next check.
TEST_F(IntroductionService, ResponseAtTheLimitIsRead) {
    auto r = run("introduction", "/size/65536");
    EXPECT_EQ(r.exit_status, 1);
    // The error comes from the QR step, not from the size limit, which shows that a body of
    // exactly 65536 bytes was accepted and went through the checks before it.
    EXPECT_EQ(r.err, code_line("INTRODUCTION_QR_PAYLOAD_TOO_LARGE"));
}

}  // namespace
}  // namespace tavrin
