// This seat's TLS client credential, as the "introduction" role presents it over real HTTPS on the
// loopback interface to the local authority in the mode that answers only a seat proving who it
// is: one row per store a seat could hold.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../support/local_authority.h"
#include "../support/local_seat.h"
#include "../support/program_texts.h"
#include "../support/run_program.h"
#include "../support/seat_credentials.h"
#include "../support/temp_dir.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::code_line;
using testing::ProgramRun;
using testing::slurp;

// Each row alters seat-a's store, runs the introduction role as a child process and checks both
// ends: the program's exit status and streams, and what the authority added to its logs. One
// authority serves the whole suite, so its logs grow from row to row and the test compares line
// counts from before and after its own run. SetUp provisions the store first, then the row's
// prepare function changes it, then the program runs.
const std::string kBannerEnd = "STUN_SERVER=stun.test.invalid:19302\n\n";

// Gives back the whole output when the banner's end is not found, so a failed comparison shows
// everything. The host in kBannerEnd must stay the one run_introduction sets in TAVRIN_STUN_HOST.
std::string after_banner(const std::string& out) {
    auto at = out.find(kBannerEnd);
    return at == std::string::npos ? out : out.substr(at + kBannerEnd.size());
}

// A log that does not exist yet counts as 0 lines, and a last line without its newline is not
// counted.
std::size_t line_count(const fs::path& file) {
    const std::string text = fs::exists(file) ? slurp(file.string()) : "";
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class SeatCredentialService : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        state_dir_ = std::make_unique<testing::TempDir>();
        authority_ = std::make_unique<testing::LocalAuthority>(state_dir_->path(),
                                                               std::vector<std::string>{"--require-seat-certificate"});
        // Another seat, enrolled with the same authority: its credential is genuine, but not seat-a's.
        other_seat_ = std::make_unique<testing::TempDir>();
        auto enrolled = authority_->enrol(other_seat_->path(), "seat-b");
        ASSERT_EQ(enrolled.exit_status, 0) << enrolled.err;
    }
    // The authority goes before the directory it was given to work in.
    static void TearDownTestSuite() {
        authority_.reset();
        state_dir_.reset();
        other_seat_.reset();
    }

    // GoogleTest builds a new fixture for each row, so damage done to one row's store never
    // reaches the next.
    void SetUp() override { testing::provision_seat(local_app_data_, "seat-a"); }

public:
    fs::path store() const { return local_app_data_ / "Tavrin"; }
    void enrol(const std::string& key_type = "ecdsa-p256") const {
        auto enrolled = authority_->enrol(local_app_data_, "seat-a", key_type);
        // ASSERT_EQ leaves only this function, which therefore has to return void; the calling
        // prepare function carries on with the failure recorded.
        ASSERT_EQ(enrolled.exit_status, 0) << enrolled.err;
    }
    // Shared by the whole suite, so rows copy from it and leave it unchanged.
    static fs::path other_store() { return other_seat_->path() / "Tavrin"; }

    ProgramRun run_introduction() const {
        return testing::run_program_process({.args = {"introduction"},
                                             .env = {
                                                 {"TAVRIN_STUN_HOST", "stun.test.invalid"},
                                                 {"LOCALAPPDATA", local_app_data_.string()},
                                                 {"TAVRIN_INTRODUCTION_SERVICE_URL", authority_->url()},
                                                 {"TAVRIN_INTRODUCTION_PUBLIC_KEY", authority_->public_key()},
                                                 {"TAVRIN_CA_FILE", authority_->ca_file()},
                                             }});
    }

    static inline std::unique_ptr<testing::TempDir> state_dir_, other_seat_;
    static inline std::unique_ptr<testing::LocalAuthority> authority_;
    testing::TempDir root_;
    // Initialised from root_, so it must stay declared after it. The spaces in the name also put
    // the store's path, as quoted in error lines, through that case.
    const fs::path local_app_data_ = root_.path() / "Local App Data";
};

struct CredentialRow {
    // Becomes the end of the GoogleTest test name, so it must be unique and hold only letters and
    // digits.
    std::string name;
    std::function<void(const SeatCredentialService&)> prepare;  // seat-a's store, provisioned
    // The error line, with "<store>" for the store's path; empty: the run passes.
    std::string error_line;
    // Whether the run gets as far as a connection to the service.
    bool connects;
    // The subject the service saw on the request, when one reaches it ("" for none).
    std::string presented;
};

// GoogleTest finds this by argument lookup and shows the row's name instead of its raw bytes.
void PrintTo(const CredentialRow& row, std::ostream* os) { *os << row.name; }

class SeatCredentialRow : public SeatCredentialService, public ::testing::WithParamInterface<CredentialRow> {};

TEST_P(SeatCredentialRow, IsPresentedOrRefused) {
    const CredentialRow& row = GetParam();
    row.prepare(*this);
    // Counted after prepare, so nothing that enrolling might log is taken for the run's own
    // traffic.
    const std::size_t connections_before = line_count(authority_->connections_log());
    const std::size_t requests_before = line_count(authority_->requests_log());

    const ProgramRun r = run_introduction();

    std::string expected_error = row.error_line;
    // The 7 below is the length of "<store>"; only the first one is replaced, and no row has more.
    if (const auto at = expected_error.find("<store>"); at != std::string::npos)
        expected_error.replace(at, 7, store().string());
    if (expected_error.empty()) {
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(after_banner(r.out).find("ALM_NETWORK_INTRODUCTION_CLIENT=PASS\n"), std::string::npos) << r.out;
    } else {
        EXPECT_EQ(r.exit_status, 1);
        // A refused run prints its role line and nothing after it, even when the service was
        // reached.
        EXPECT_EQ(after_banner(r.out), "ROLE=introduction\n");
        if (expected_error.starts_with("Error: Custom"))
            EXPECT_EQ(r.err, expected_error);
        else  // the HTTPS client's own text
            EXPECT_TRUE(r.err.starts_with(expected_error)) << r.err;
    }
    // For rows with connects false this proves that the refusal came before any connection was
    // opened.
    EXPECT_EQ(line_count(authority_->connections_log()) > connections_before, row.connects);
    // NoCredential presents nothing but gets an HTTP error, so its request is checked too;
    // CertificateOfAnotherAuthority connects, yet no request is expected in the log.
    if (!row.presented.empty() || (row.connects && r.err.find("INTRODUCTION_HTTP_ERROR") != std::string::npos)) {
        ASSERT_EQ(line_count(authority_->requests_log()), requests_before + 1);
        const std::string log = slurp(authority_->requests_log().string());
        // Searching from size - 2 steps over the final newline: in "a\nbc\n" (size 5) it starts at
        // 3, finds 1 and yields "bc\n". With a single line rfind gives npos, and npos + 1 wraps to
        // 0, the whole text.
        const std::string last = log.substr(log.rfind('\n', log.size() - 2) + 1);
        const auto seen = nlohmann::json::parse(last)["seat_certificate"];
        EXPECT_EQ(seen.is_null() ? "" : seen.get<std::string>(), row.presented);
    }
    // The key is in no line the program wrote.
    if (fs::exists(store() / "seat-key.pem")) {
        const std::string key = slurp((store() / "seat-key.pem").string());
        // Skips the PEM header line, which is no secret, and takes the first 40 characters of the
        // key's body.
        const std::string key_line = key.substr(key.find('\n') + 1, 40);
        EXPECT_EQ(r.out.find(key_line), std::string::npos);
        EXPECT_EQ(r.err.find(key_line), std::string::npos);
    }
}

// Certificate and key are copied as a pair, so they match and only the seat's name is wrong.
// copy_file throws if the target exists, so the store must not hold a credential yet.
void copy_other_seats_credential(const SeatCredentialService& s) {
    fs::copy_file(SeatCredentialService::other_store() / "seat-cert.pem", s.store() / "seat-cert.pem");
    fs::copy_file(SeatCredentialService::other_store() / "seat-key.pem", s.store() / "seat-key.pem");
}

// A pair for seat-a that names the right seat but comes from a CA the service does not know.
void credential_of_another_authority(const SeatCredentialService& s) {
    auto ca = testing::make_test_key("EC"), seat = testing::make_test_key("EC");
    // Takes the directory above the store, hence parent_path().
    testing::write_seat_credential(s.store().parent_path(),
                                   testing::certificate_pem(seat.get(), "seat-a", ca.get(), "another CA"),
                                   testing::pkcs8_pem(seat.get()));
}

// The rows with connects false begin with a good enrolment and then break one thing, so the
// expected code can only come from that.
INSTANTIATE_TEST_SUITE_P(
    RequiringAuthority, SeatCredentialRow,
    ::testing::Values(
        CredentialRow{"EnrolledSeat", [](const auto& s) { s.enrol(); }, "", true, "seat-a"},
        CredentialRow{"EnrolledSeatEd25519", [](const auto& s) { s.enrol("ed25519"); }, "", true, "seat-a"},
        CredentialRow{"NoCredential", [](const auto&) {},
                      code_line("INTRODUCTION_HTTP_ERROR:403:{\\\"error\\\":\\\"seat certificate required\\\"}"), true,
                      ""},
        CredentialRow{"AnotherSeatsCredential", copy_other_seats_credential,
                      code_line("INTRODUCTION_HTTP_ERROR:403:{\\\"error\\\":\\\"seat certificate names another seat\\\"}"),
                      true, "seat-b"},
        // Refused by the service's TLS, so the HTTPS client's error, not an HTTP status.
        CredentialRow{"CertificateOfAnotherAuthority", credential_of_another_authority, "Error: ", true, ""},
        CredentialRow{"OpenKeyFile",
                      [](const auto& s) {
                          s.enrol();
                          // Adds to the existing bits instead of replacing them: 0600 would become
                          // 0644.
                          fs::permissions(s.store() / "seat-key.pem", fs::perms::group_read | fs::perms::others_read,
                                          fs::perm_options::add);
                      },
                      code_line("LOCAL_SEAT_KEY_FILE_OPEN_TO_OTHERS:<store>/seat-key.pem"), false, ""},
        CredentialRow{"KeyWithoutCertificate",
                      [](const auto& s) {
                          s.enrol();
                          fs::remove(s.store() / "seat-cert.pem");
                      },
                      code_line("LOCAL_SEAT_CERTIFICATE_MISSING:<store>/seat-cert.pem"), false, ""},
        CredentialRow{"CertificateWithoutKey",
                      [](const auto& s) {
                          s.enrol();
                          fs::remove(s.store() / "seat-key.pem");
                      },
                      code_line("LOCAL_SEAT_KEY_MISSING:<store>/seat-key.pem"), false, ""},
        CredentialRow{"MalformedCertificatePem",
                      [](const auto& s) {
                          s.enrol();
                          const std::string pem = slurp((s.store() / "seat-cert.pem").string());
                          // The text is read in full first, because opening with trunc empties the
                          // file.
                          std::ofstream(s.store() / "seat-cert.pem", std::ios::trunc) << pem.substr(0, pem.size() / 2);
                      },
                      code_line("LOCAL_SEAT_CERTIFICATE_INVALID:<store>/seat-cert.pem"), false, ""},
        CredentialRow{"MalformedKeyPem",
                      [](const auto& s) {
                          s.enrol();
                          std::string pem = slurp((s.store() / "seat-key.pem").string());
                          // Overwrites the fifth character of the first body line with one outside
                          // the base64 alphabet; the header and footer lines stay whole.
                          pem[pem.find('\n') + 5] = '*';
                          // Truncating an existing file keeps its permissions, so this row meets
                          // the parse error and not the open-key-file one.
                          std::ofstream(s.store() / "seat-key.pem", std::ios::trunc) << pem;
                      },
                      code_line("LOCAL_SEAT_KEY_INVALID:<store>/seat-key.pem"), false, ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin
