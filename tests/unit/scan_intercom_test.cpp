/*
 * Runs the scan flow from camera to stored contact with a scripted camera, a fake clock and a
 * canned dialog answer, then compares the status lines, the returned result and the files left in
 * a temporary home folder. A test fills camera_ with grabs, calls run(), and reads result_,
 * dialog_, camera_ and clock_ for what happened. These members outlive a run, so a second run() in
 * the same test meets the first one's files. Suites derived from ScanFlowTest vary the answer, the
 * timing, the camera error or the payload.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <variant>

#include "../support/os_errors.h"
#include "../support/introduction_fixtures.h"
#include "../support/local_seat.h"
#include "../support/program_texts.h"
#include "../support/recording_status_sink.h"
#include "../support/scan_images.h"
#include "../support/shown_ids.h"
#include "../support/temp_dir.h"
#include "core/text.h"
#include "introductions/inbound_introduction.h"
#include "onboarding/scan_intercom.h"
#include "../support/scan_flow_fakes.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::code_diagnostic;
using namespace std::chrono_literals;
using testing::CameraScript;
using testing::Grab;
using testing::GreyCanvas;
using testing::IntroductionFixtures;

// Each constant extends the one before it, so a test names the last stage its scan reached. They
// must stay in this order: globals in one source file are initialised from top to bottom, and each
// reads the previous one.
const std::string start_lines = "SCAN_INTERCOM=START\nCAMERA_QR_SCAN=START\n";
const std::string scanning_lines = start_lines + "CAMERA_STREAM_OPEN=PASS\n";
const std::string decoded_lines = scanning_lines + "QR_PAYLOAD_DECODED=PASS\n";
// The two ids are those of the "valid" fixture; a test that scans another introduction has to
// spell out its own lines.
const std::string presented_lines =
    decoded_lines + "REMOTE_INTRODUCTION_VERIFIED=TRUE\nREMOTE_SEAT_ID=seat-b\nINTRODUCTION_ID=intro-b-0001\n";

CameraFrame blank_frame() { return testing::gray_frame(GreyCanvas(160, 120)); }

// Goes through JPEG compression, unlike blank_frame(), so tests using it also cover the MJPEG path
// between camera and detector.
CameraFrame qr_frame(std::string_view payload) { return testing::mjpeg_frame(testing::qr_canvas(payload)); }

// Folds success and failure into one string, so a table case can state either outcome and a
// mismatch prints the actual diagnostic.
std::string diagnostic_of(const Result<void>& result) { return result ? "OK" : result.error().diagnostic(); }


// A signed fixture named in a case. Its text is read when the test runs: the fixtures come from a
// Python script, too slow to run at every start of the test program.
struct Fixture {
    const char* name;
};

// Must be declared before the variant overload. Without it in view, text_of(*fixture) below would
// convert the Fixture back into a variant and call itself without end.
std::string text_of(Fixture fixture) { return IntroductionFixtures::get().text(fixture.name); }
std::string text_of(const std::variant<std::string, Fixture>& payload) {
    if (const auto* fixture = std::get_if<Fixture>(&payload)) return text_of(*fixture);
    return std::get<std::string>(payload);
}

// A grab in a case's script; a frame showing a fixture's code is drawn when the test runs.
struct CaseGrab {
    std::variant<CameraFrame, Error, Fixture> result;
    // Simulated time the grab uses up on the fake clock; no real waiting is involved.
    std::chrono::milliseconds takes{0};
};

// Call this from a test body, not from a case table, because it reads the fixtures. Order and
// timing carry over unchanged. The last branch assumes a CameraFrame, so a new alternative in
// CaseGrab::result needs its own branch or std::get throws.
std::vector<Grab> grabs_of(const std::vector<CaseGrab>& script) {
    std::vector<Grab> grabs;
    for (const auto& grab : script) {
        if (const auto* fixture = std::get_if<Fixture>(&grab.result))
            grabs.push_back({qr_frame(text_of(*fixture)), grab.takes});
        else if (const auto* error = std::get_if<Error>(&grab.result))
            grabs.push_back({*error, grab.takes});
        else
            grabs.push_back({std::get<CameraFrame>(grab.result), grab.takes});
    }
    return grabs;
}

class ScanFlowTest : public ::testing::Test {
protected:
    // The local seat has to exist before the flow runs, and its name is part of the contact id and
    // of the expected LOCAL_SEAT_ID line.
    void SetUp() override { testing::provision_seat(home_.path(), "seat-a"); }

    static const IntroductionFixtures& fixtures() { return IntroductionFixtures::get(); }

    // Runs the flow with the scripted camera and a dialog giving `answer`; returns what it printed.
    std::string run(DialogAnswer answer = testing::said_no) {
        // The opener can be local because the camera's counters live in camera_. The dialog is a
        // member, since tests read its caption, text and ask count after run() has returned.
        testing::FakeCameraOpener cameras(camera_, clock_);
        dialog_ = std::make_unique<testing::FakeDialog>(answer, camera_);
        testing::RecordingStatusSink printed;
        result_ = scan_intercom(settings_, LocalStore::open(settings_), ScanDevices{cameras, *dialog_, clock_});
        return printed.take();
    }

    fs::path inbound_dir() const { return home_.path() / "Tavrin" / "Introductions" / "Inbound"; }
    fs::path contacts_dir() const { return home_.path() / "Tavrin" / "Contacts"; }

    // A missing folder and an empty one both give an empty list; tests that care about the
    // difference check fs::exists themselves. Directory iteration has no defined order, so the
    // sort is what makes two listings comparable.
    static std::vector<fs::path> files_in(const fs::path& dir) {
        std::vector<fs::path> files;
        if (fs::exists(dir))
            for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    // The one scanned file; fails the test unless there is exactly one.
    fs::path scanned_file() const {
        const auto files = files_in(inbound_dir());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // need a void function. The test therefore continues, with an empty path if no file was
        // found.
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files.front();
    }

    // Declared before settings_, whose initialiser calls home_.path(); members are initialised in
    // declaration order.
    testing::TempDir home_;
    Settings settings_{.introduction_public_key_b64 = fixtures().key("authority"), .local_app_data = home_.path()};
    CameraScript camera_;
    testing::FakeClock clock_;
    std::unique_ptr<testing::FakeDialog> dialog_;
    Result<void> result_;
};

TEST_F(ScanFlowTest, AcceptedCodeBecomesAContact) {
    const std::string introduction = fixtures().text("valid");
    camera_.grabs = {{blank_frame()}, {qr_frame(introduction)}};

    const std::string out = run(testing::said_yes);

    ASSERT_TRUE(result_) << result_.error().diagnostic();
    // The contact id depends on nothing but the local seat, the remote seat and the introduction
    // id, joined by newlines. Its first 32 hex digits follow the prefix, so accepting the same
    // introduction again leads to the same file name.
    const std::string id = "contact-" + sha256_hex("seat-a\nseat-b\nintro-b-0001").substr(0, 32);
    const fs::path relationship = contacts_dir() / (id + ".json");
    EXPECT_EQ(out, presented_lines + "RELATIONSHIP_ID=" + id + "\nLOCAL_SEAT_ID=seat-a\nREMOTE_SEAT_ID=seat-b\n" +
                       "RELATIONSHIP_PATH=" + relationship.string() + "\n" +
                       "CONTACT_RELATIONSHIP_ESTABLISHED=TRUE\nSCAN_INTERCOM_ACCEPT=PASS\n");
    EXPECT_TRUE(fs::exists(relationship));

    const fs::path scanned = scanned_file();
    // The payload is stored byte for byte, not parsed and written out again.
    EXPECT_EQ(testing::slurp(scanned.string()), introduction);
    // The name must be a lower-case version 4 UUID: the third group starts with 4, and the fourth
    // with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(scanned.filename().string(),
                                 std::regex("scan-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.json")))
        << scanned;

    // Two frames but one sleep: the pause follows the blank frame, and the frame with the code
    // goes straight on.
    EXPECT_EQ(camera_.grab_count, 2);
    EXPECT_EQ(clock_.sleeps, 1);
    EXPECT_EQ(dialog_->caption, "Tavrin");
    EXPECT_EQ(dialog_->text,
              "Verified Tavrin introduction.\n\nFrom seat:\nseat-b\n\nIntroduction:\nintro-b-0001\n\nAccept this contact?");
    EXPECT_TRUE(dialog_->camera_released_when_asked);
}

// What the operator reads is the id that will be stored: the question shows the ids escaped for a
// person, while the status lines before it keep their own escaping (control characters only).
TEST_F(ScanFlowTest, TheQuestionShowsIdsEscaped) {
    camera_.grabs = {{qr_frame(fixtures().text("hidden_characters_in_ids"))}};
    const std::string out = run(testing::said_no);
    ASSERT_TRUE(result_) << result_.error().diagnostic();
    EXPECT_EQ(out, decoded_lines + "REMOTE_INTRODUCTION_VERIFIED=TRUE\nREMOTE_SEAT_ID=ceo\\0-of-acme\n" +
                       "INTRODUCTION_ID=intro\\u{1b}[2J-\xe2\x80\xae" "1000-b\n" +
                       "CONTACT_RELATIONSHIP_ESTABLISHED=FALSE\nINTRODUCTION_DECLINED=TRUE\nSCAN_INTERCOM_DECLINE=PASS\n");
    EXPECT_EQ(dialog_->text, "Verified Tavrin introduction.\n\nFrom seat:\nceo\\0-of-acme\n\nIntroduction:\n"
                             "intro\\u{1b}[2J-\\u{202e}1000-b\n\nAccept this contact?");
}

class AcceptQuestion : public ::testing::TestWithParam<testing::ShownIdCase> {};

// The same id fills both the seat and the introduction position, so escaping just one of them
// fails the case.
TEST_P(AcceptQuestion, ShowsTheIdsEscaped) {
    EXPECT_EQ(accept_question(GetParam().id, GetParam().id), testing::question_for(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Ids, AcceptQuestion, ::testing::ValuesIn(testing::shown_id_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
    const char* name;
    DialogAnswer answer;
    const char* diagnostic;  // "OK" for success
    const char* tail;        // lines after the presented introduction
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one from ScanFlowTest.
class ScanAnswer : public ScanFlowTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ScanAnswer, OtherAnswersStoreNoContact) {
    const auto& c = GetParam();
    camera_.grabs = {{qr_frame(fixtures().text("valid"))}};
    const std::string out = run(c.answer);
    EXPECT_EQ(diagnostic_of(result_), c.diagnostic);
    EXPECT_EQ(out, presented_lines + c.tail);
    EXPECT_TRUE(files_in(contacts_dir()).empty());
    // The scanned file stays whatever the answer, so declining or closing the dialog leaves no
    // contact but does leave the introduction on disk.
    EXPECT_EQ(testing::slurp(scanned_file().string()), fixtures().text("valid"));
}

// A plain No is a successful run with its own closing lines. Any other listed result is an error
// that carries the dialog's number, such as 2 in ACCEPT_DIALOG_RESULT_INVALID:2, and prints
// nothing after the presented introduction.
INSTANTIATE_TEST_SUITE_P(
    Answers, ScanAnswer,
    ::testing::Values(
        AnswerCase{"No", testing::said_no, "OK",
                   "CONTACT_RELATIONSHIP_ESTABLISHED=FALSE\nINTRODUCTION_DECLINED=TRUE\nSCAN_INTERCOM_DECLINE=PASS\n"},
        AnswerCase{"NotShown", {Answer::Other, 0}, "Custom { kind: Other, error: \"ACCEPT_DIALOG_RESULT_INVALID:0\" }", ""},
        AnswerCase{"Cancel", {Answer::Other, 2}, "Custom { kind: Other, error: \"ACCEPT_DIALOG_RESULT_INVALID:2\" }", ""},
        AnswerCase{"Negative", {Answer::Other, -1}, "Custom { kind: Other, error: \"ACCEPT_DIALOG_RESULT_INVALID:-1\" }", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct DeadlineCase {
    const char* name;
    // The last entry repeats once the script runs out: NoCodeInView lists one grab and expects
    // four.
    std::vector<CaseGrab> grabs;
    bool times_out;
    int grabs_made;
};

class ScanDeadline : public ScanFlowTest, public ::testing::WithParamInterface<DeadlineCase> {};

// The clock is read only at the top of each iteration; each frame without a code adds 40 ms.
TEST_P(ScanDeadline, IsCheckedBeforeEachGrab) {
    const auto& c = GetParam();
    camera_.grabs = grabs_of(c.grabs);
    const std::string out = run(testing::said_no);
    EXPECT_EQ(camera_.grab_count, c.grabs_made);
    EXPECT_TRUE(camera_.released);
    if (c.times_out) {
        EXPECT_EQ(diagnostic_of(result_), code_diagnostic("QR_SCAN_TIMEOUT"));
        EXPECT_EQ(out, scanning_lines);
        EXPECT_FALSE(fs::exists(inbound_dir()));
    } else {
        // The dialog answers No here, and a declined introduction still counts as success.
        EXPECT_TRUE(result_) << result_.error().diagnostic();
    }
}

// In the last case the blank frame ends at 119.96 s and the 40 ms pause brings the clock to
// exactly 120 s, so the scripted code is never grabbed. With 119.9 s, as in the case before it,
// the next top is at 119.94 s and the code is still read.
INSTANTIATE_TEST_SUITE_P(
    Deadline, ScanDeadline,
    ::testing::Values(
        // Frames arrive every 30 s: tops at 0, 30.04, 60.08, 90.12, then 120.16 is past.
        DeadlineCase{"NoCodeInView", {{blank_frame(), 30s}}, true, 4},
        // Tops at 0, 60, 120: reaching the deadline exactly ends the scan.
        DeadlineCase{"ExactlyAtDeadline", {{blank_frame(), 59960ms}}, true, 2},
        // The second iteration starts at 119.94 s; its grab blocks past the deadline, and its code counts.
        DeadlineCase{"CodeInLastIteration", {{blank_frame(), 119900ms}, {Fixture{"valid"}, 10s}}, false, 2},
        DeadlineCase{"CodeOneIterationTooLate", {{blank_frame(), 119960ms}, {Fixture{"valid"}}}, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// An error in open_error or stream_error ends the scan before the first grab, so those cases
// expect start_lines alone and zero grabs. Errors met while grabbing or decoding come after
// CAMERA_STREAM_OPEN=PASS.
struct CameraFailureCase {
    const char* name;
    std::optional<Error> open_error;
    std::optional<Error> stream_error;
    std::vector<CaseGrab> grabs;
    std::string printed;
    std::string diagnostic_part;
    int grabs_made;
};

class ScanCameraFailure : public ScanFlowTest, public ::testing::WithParamInterface<CameraFailureCase> {};

TEST_P(ScanCameraFailure, EndsTheScanWithTheCameraError) {
    const auto& c = GetParam();
    camera_.open_error = c.open_error;
    camera_.stream_error = c.stream_error;
    // Cases that fail before grabbing leave the script empty; they get one blank frame so that the
    // camera still has something to deliver.
    camera_.grabs = c.grabs.empty() ? std::vector<Grab>{{blank_frame()}} : grabs_of(c.grabs);
    const std::string out = run();
    ASSERT_FALSE(result_);
    EXPECT_EQ(result_.error().kind(), Error::Kind::Component);
    EXPECT_NE(result_.error().text().find(c.diagnostic_part), std::string::npos) << result_.error().text();
    EXPECT_EQ(out, c.printed);
    EXPECT_EQ(camera_.grab_count, c.grabs_made);
    // Compared with opened instead of true, so that the check also fits a camera that could not be
    // opened.
    EXPECT_EQ(camera_.released, camera_.opened);
    // Two grabs mean one pause, after the good blank frame. The max keeps the expectation at 0
    // when no grab was made.
    EXPECT_EQ(clock_.sleeps, std::max(0, c.grabs_made - 1));  // a failing frame is not skipped
    EXPECT_FALSE(fs::exists(inbound_dir()));
}

// Six bytes are more than the four a 2x1 frame needs, so the refusal comes from the multiple-of-4
// rule and not from missing data.
CameraFrame yuyv_of_bad_size() { return CameraFrame{2, 1, PixelFormat::Yuyv, std::vector<std::uint8_t>(6, 16)}; }
// Nine bytes equal 3 * 2 * 3 / 2, so the length fits and the odd width is the reason for the
// refusal.
CameraFrame nv12_of_odd_width() { return CameraFrame{3, 2, PixelFormat::Nv12, std::vector<std::uint8_t>(9, 16)}; }

// The bad frames are followed by a valid code on purpose: a scan that skipped them would go on to
// succeed, and the case would fail.
INSTANTIATE_TEST_SUITE_P(
    Failures, ScanCameraFailure,
    ::testing::Values(
        CameraFailureCase{"Open", Error::component("no video capture device found"), {}, {}, start_lines,
                          "no video capture device found", 0},
        CameraFailureCase{"Stream", {}, Error::component("VIDIOC_STREAMON failed: x"), {}, start_lines,
                          "VIDIOC_STREAMON failed", 0},
        CameraFailureCase{"Grab", {}, {}, {{blank_frame()}, {Error::component("VIDIOC_DQBUF failed: x")}},
                          scanning_lines, "VIDIOC_DQBUF failed", 2},
        CameraFailureCase{"YuyvBadSize", {}, {}, {{blank_frame()}, {yuyv_of_bad_size()}, {Fixture{"valid"}}},
                          scanning_lines, "not a multiple of 4", 2},
        CameraFailureCase{"Nv12OddWidth", {}, {}, {{nv12_of_odd_width()}, {Fixture{"valid"}}}, scanning_lines,
                          "odd dimension", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanFlowTest, FirstNonEmptyPayloadInDetectorOrderIsTaken) {
    GreyCanvas three_codes(600, 300);
    three_codes.draw_qr("", 16, 16, 4);                         // left: empty, skipped
    three_codes.draw_qr(fixtures().text("valid"), 140, 16, 3);  // middle: taken
    three_codes.draw_qr("[\"ignored\"]", 460, 16, 4);           // right: never looked at
    // The first frame holds nothing but an empty code and must count as a frame without one. The
    // second checks the choice among several codes within a single frame.
    camera_.grabs = {{testing::gray_frame(testing::qr_canvas(""))}, {testing::gray_frame(three_codes)}};
    const std::string out = run(testing::said_no);
    ASSERT_TRUE(result_) << result_.error().diagnostic();
    EXPECT_EQ(camera_.grab_count, 2);  // a frame holding only an empty code is skipped
    EXPECT_EQ(testing::slurp(scanned_file().string()), fixtures().text("valid"));
}

struct PayloadCase {
    const char* name;
    std::variant<std::string, Fixture> payload;
    bool stored;  // passes the JSON check and reaches the inbound folder
};

class ScanPayload : public ScanFlowTest, public ::testing::WithParamInterface<PayloadCase> {};

// A payload that is JSON but no introduction is stored, then refused by the verification; the file stays.
TEST_P(ScanPayload, IsCheckedAsJsonThenVerified) {
    const auto& c = GetParam();
    const std::string payload = text_of(c.payload);
    camera_.grabs = {{testing::gray_frame(testing::qr_canvas(payload))}};
    // The dialog would say yes, so a payload that wrongly got as far as the question would be
    // accepted and not quietly declined.
    const std::string out = run(testing::said_yes);
    ASSERT_FALSE(result_);
    EXPECT_EQ(out, decoded_lines);
    EXPECT_EQ(dialog_->asked, 0);
    if (!c.stored) {
        EXPECT_EQ(result_.error().diagnostic(), code_diagnostic("QR_PAYLOAD_NOT_JSON"));
        // The JSON check comes before any write, so a refused payload does not even create the
        // inbound folder.
        EXPECT_FALSE(fs::exists(inbound_dir()));
        return;
    }
    const fs::path scanned = scanned_file();
    EXPECT_EQ(testing::slurp(scanned.string()), payload);
    // Verifying the stored file directly gives the expected error, which ties the flow to
    // present_introduction without repeating its messages here.
    auto presented = present_introduction(settings_, scanned, clock_);
    ASSERT_FALSE(presented);
    EXPECT_EQ(result_.error().diagnostic(), presented.error().diagnostic());
}

// Any JSON value passes the first check, even a bare number, and surrounding whitespace is kept in
// the stored file. The UTF-16 case passes its length of 6 explicitly, because a string built from
// the literal alone would stop at the first NUL, after three bytes.
INSTANTIATE_TEST_SUITE_P(Payloads, ScanPayload,
                         ::testing::Values(PayloadCase{"PlainText", "hello", false},
                                           PayloadCase{"ByteOrderMark", "\xEF\xBB\xBF{}", false},
                                           // As Windows tools save text: refused by code, no byte repeated.
                                           PayloadCase{"Cp1252", "{\"a\":\"Zo\xeb\"}", false},
                                           PayloadCase{"Utf16Le", std::string("\xFF\xFE{\0}\0", 6), false},
                                           PayloadCase{"TwoValues", "{} {}", false},
                                           PayloadCase{"BareNumber", "42", true},
                                           PayloadCase{"EmptyArray", " [] \n", true},
                                           PayloadCase{"Expired", Fixture{"expired"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanFlowTest, PayloadSizeLimitIsInclusive) {
    // This test calls take_scanned_payload without a camera run, so it brings its own dialog;
    // dialog_ stays null until run() is called.
    testing::FakeDialog dialog(testing::said_yes, camera_);
    // The two quotes count towards the limit, hence the - 2: the whole JSON string is exactly
    // largest_qr_payload bytes long.
    const std::string largest = "\"" + std::string(largest_qr_payload - 2, 'a') + "\"";

    // A trailing space keeps the text valid JSON, so being one byte over the limit is the sole
    // reason to refuse it.
    auto too_large = take_scanned_payload(settings_, LocalStore::open(settings_), largest + " ", dialog, clock_);
    EXPECT_EQ(diagnostic_of(too_large), code_diagnostic("QR_PAYLOAD_TOO_LARGE"));
    EXPECT_FALSE(fs::exists(inbound_dir()));

    auto at_limit = take_scanned_payload(settings_, LocalStore::open(settings_), largest, dialog, clock_);
    ASSERT_FALSE(at_limit);  // a JSON string is no introduction
    EXPECT_EQ(fs::file_size(scanned_file()), largest_qr_payload);
}

TEST_F(ScanFlowTest, UnsetLocalAppDataIsReportedAfterTheCameraIsOff) {
    // run() calls LocalStore::open before the scan starts, yet the missing folder must surface
    // only after decoding, as the expected decoded_lines show. Clearing the setting here leaves
    // home_ in place, so inbound_dir() can still be checked.
    settings_.local_app_data.reset();
    camera_.grabs = {{qr_frame(fixtures().text("valid"))}};
    const std::string out = run();
    EXPECT_EQ(diagnostic_of(result_), code_diagnostic("LOCALAPPDATA_NOT_AVAILABLE"));
    EXPECT_EQ(out, decoded_lines);
    EXPECT_TRUE(camera_.released);
    EXPECT_FALSE(fs::exists(inbound_dir()));
}

TEST_F(ScanFlowTest, SecondAcceptanceOfTheSameCodeFailsAndKeepsItsFile) {
    camera_.grabs = {{qr_frame(fixtures().text("valid"))}};
    run(testing::said_yes);
    ASSERT_TRUE(result_) << result_.error().diagnostic();
    const auto contacts = files_in(contacts_dir());
    ASSERT_EQ(contacts.size(), 1u);
    const std::string first_contact = testing::slurp(contacts.front().string());

    // A fresh script also resets the grab count and the released state, while the home folder
    // keeps the first run's contact and scanned file.
    camera_ = CameraScript{.grabs = {{qr_frame(fixtures().text("valid"))}}};
    const std::string out = run(testing::said_yes);
    // Both runs derive the same contact id, so the second meets an existing file and must fail
    // instead of overwriting it. The question had already been answered by then, which is why the
    // output ends at presented_lines.
    EXPECT_EQ(diagnostic_of(result_), testing::file_exists_text());
    EXPECT_EQ(out, presented_lines);

    const auto scanned = files_in(inbound_dir());
    ASSERT_EQ(scanned.size(), 2u);
    // Each scan gets its own random name, so the repeated payload is kept as a second file. Which
    // of the two sorts first is not predictable, so they are compared with each other.
    EXPECT_NE(scanned[0].filename(), scanned[1].filename());
    EXPECT_EQ(testing::slurp(scanned[0].string()), testing::slurp(scanned[1].string()));
    EXPECT_EQ(files_in(contacts_dir()), contacts);
    // The listing alone would miss a rewrite under the same name, so the contact's contents are
    // compared as well.
    EXPECT_EQ(testing::slurp(contacts.front().string()), first_contact);
}

}  // namespace
}  // namespace tavrin
