// Present, accept and decline, from the built program, on files from the Python signer; and the
// relationship record's identifier and file text.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "../support/introduction_fixtures.h"
#include "../support/local_seat.h"
#include "../support/program_texts.h"
#include "../support/run_program.h"
#include "introductions/inbound_introduction.h"
#include "platform/system_clock.h"

namespace tavrin {
namespace {

using testing::code_line;
using testing::IntroductionFixtures;
using testing::ProgramOptions;
using testing::ProgramRun;
using testing::run_program_process;
using testing::slurp;
using testing::TempDir;

// Runs present, accept and decline on signed introductions and compares their output and exit
// status, then looks at what is in the contacts directory. Two tests call the identifier and
// file-text functions directly; the others use InboundRoles, whose run() adds the environment that
// a working set-up needs. InboundFailures puts a table of failing runs through the same fixture.
// In AcceptStoresTheRelationshipOnce the order of runs matters: the first accept creates the
// record against which the repeat, the decline and the second introduction are checked.
const std::string kBanner = testing::expected_banner("stun.test.invalid");

// The digest comes from the system's own tool, so the program's hashing is checked against
// something independent. The tool prints 64 hex digits (256 bits at 4 bits each) before the file
// name, and those are what is kept. A failed tool throws, so that it does not look like a wrong
// digest.
std::string sha256sum(const std::filesystem::path& file) {
    const ProgramRun run = testing::run_process("/usr/bin/sha256sum", {.args = {file.string()}});
    if (run.exit_status != 0) throw std::runtime_error("sha256sum failed: " + run.err);
    return run.out.substr(0, 64);
}

// Expected identifiers worked out outside the program, e.g. printf 'seat-a\nseat-b\nintro-b-0001' | sha256sum
TEST(RelationshipId, IsPrefixAndFirst32HexDigitsOfTheSha256) {
    // The order is local seat, remote seat, introduction, joined by line feeds with none at the
    // end. Swapping the seats would give another identifier.
    EXPECT_EQ(relationship_id("seat-a", "seat-b", "intro-b-0001"), "contact-009a703ab91338d972b2e5257061df3c");
    EXPECT_EQ(relationship_id("A", "B", "I"), "contact-31d34feb4f60a37b96082513301ad973");  // printf 'A\nB\nI'
    // Where one part ends is part of the identifier: printf '\xc3\xa9\n\n' | sha256sum
    EXPECT_EQ(relationship_id("\xc3\xa9", "", ""), "contact-0274f696852310bd0806bb25c4b6bba8");
}

TEST(RelationshipFile, IsThePrettyFormWithFinalLineFeed) {
    ContactRelationship r;
    // Not derived from the other fields: the text function writes the identifier it is given and
    // does not work it out again.
    r.relationship_id = "contact-0123";
    r.local_seat_id = "seat \"a\"";
    r.remote_seat_id = "seat\\b\n\x01\xc3\xa9";
    r.remote_seat_entitlement_id = "ent";
    r.source_introduction_id = "intro";
    r.source_introduction_sha256 = "ab";
    // The largest 64-bit unsigned value. Passing through a signed integer would print -1, and
    // through a double would lose the last digits.
    r.accepted_at_unix = 18446744073709551615u;
    // Compared as one text, so the order of the fields and the two-space indent are part of the
    // format.
    EXPECT_EQ(relationship_file_text(r),
              "{\n"
              "  \"schema\": \"tavrin-contact-relationship-v1\",\n"
              "  \"relationship_id\": \"contact-0123\",\n"
              "  \"local_seat_id\": \"seat \\\"a\\\"\",\n"
              "  \"remote_seat_id\": \"seat\\\\b\\n\\u0001\xc3\xa9\",\n"
              "  \"remote_seat_entitlement_id\": \"ent\",\n"
              "  \"source_introduction_id\": \"intro\",\n"
              "  \"source_introduction_sha256\": \"ab\",\n"
              "  \"accepted_at_unix\": 18446744073709551615\n"
              "}\n");
}

// A local store for seat "seat-a" and the authority's key, as the program sees them.
class InboundRoles : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so every test starts with its own home
    // and no record from another.
    void SetUp() override { testing::provision_seat(store(), "seat-a"); }
    // The blank in the name takes a store path with a space through every run that uses this
    // store.
    std::filesystem::path store() const { return home_.path() / "AppData Local"; }
    // Set-up does not create this directory, so its existence after a run is the sign that
    // something was stored.
    std::filesystem::path contacts() const { return store() / "Tavrin" / "Contacts"; }
    std::filesystem::path fixture(const std::string& name) const { return IntroductionFixtures::get().file(name); }

    // Takes the options by value and completes them. Since emplace leaves an existing key alone, a
    // setting given by the test wins over the defaults below; assigning with [] would overwrite
    // it. The case without LOCALAPPDATA also relies on unset_env winning over the value added
    // here.
    ProgramRun run(const std::string& role, const std::filesystem::path& file, ProgramOptions options = {}) {
        options.args = {role, file.string()};
        options.env.emplace("TAVRIN_STUN_HOST", "stun.test.invalid");
        options.env.emplace("LOCALAPPDATA", store().string());
        options.env.emplace("TAVRIN_INTRODUCTION_PUBLIC_KEY", IntroductionFixtures::get().key("authority"));
        return run_program_process(options);
    }
    TempDir home_;
};

TEST_F(InboundRoles, PresentPrintsTheVerifiedIntroduction) {
    auto result = run("present", fixture("valid"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, kBanner +
                              "ROLE=present\n"
                              "REMOTE_INTRODUCTION_VERIFIED=TRUE\n"
                              "INTRODUCTION_ID=intro-b-0001\n"
                              "REMOTE_SEAT_ID=seat-b\n"
                              "REMOTE_SEAT_ENTITLEMENT_ID=entitlement-b\n"
                              "INTRODUCTION_EXPIRES_AT_UNIX=4102444800\n"
                              "INTRODUCTION_SHA256=" +
                              sha256sum(fixture("valid")) +
                              "\n"
                              "CONTACT_RELATIONSHIP_ESTABLISHED=FALSE\n");
    EXPECT_FALSE(std::filesystem::exists(contacts()));
}

TEST_F(InboundRoles, ReformattedFilePresentsWithItsOwnDigest) {
    // The signature still verifies although the file's bytes differ, so it does not depend on the
    // layout, whereas the printed digest is that of the file as read.
    auto result = run("present", fixture("reformatted"));
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_NE(result.out.find("INTRODUCTION_SHA256=" + sha256sum(fixture("reformatted")) + "\n"), std::string::npos);
    // Guards the check above: if both fixtures had the same bytes, it would prove nothing about
    // whose digest is printed.
    EXPECT_NE(sha256sum(fixture("reformatted")), sha256sum(fixture("valid")));
}

// A signed value can hold a line feed; it must not become a status line of its own.
TEST_F(InboundRoles, LineFeedInAValueStaysInsideItsLine) {
    auto result = run("decline", fixture("line_feed_in_seat"));
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // The line feed appears as a backslash and an "n", which keeps the forged text on the
    // REMOTE_SEAT_ID line.
    EXPECT_NE(result.out.find("\nREMOTE_SEAT_ID=seat-b\\nCONTACT_RELATIONSHIP_ESTABLISHED=TRUE\n"), std::string::npos)
        << result.out;
    // Decline itself reports FALSE, so a line of its own saying TRUE could only have come out of
    // the signed value.
    EXPECT_EQ(result.out.find("\nCONTACT_RELATIONSHIP_ESTABLISHED=TRUE\n"), std::string::npos) << result.out;
}

TEST_F(InboundRoles, PresentingThisSeatsOwnIntroductionSucceeds) {
    // Only accept compares the two seats: the same fixture gives SELF_CONTACT_NOT_PERMITTED in the
    // table below.
    EXPECT_EQ(run("present", fixture("own_seat")).exit_status, 0);
}

struct FailedRun {
    std::string name;
    std::string role;
    std::string file;  // a fixture name, or a path relative to the test's home when it starts with "/"
    std::map<std::string, std::string> env;
    std::vector<std::string> unset_env;
    std::string error_line;
};

// Names the case in test listings (the default would print the raw bytes).
void PrintTo(const FailedRun& c, std::ostream* os) { *os << c.name; }

// InboundRoles already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class InboundFailures : public InboundRoles, public ::testing::WithParamInterface<FailedRun> {};

// A failed present prints no role line; accept and decline have printed theirs. Nothing is written.
TEST_P(InboundFailures, PrintTheErrorLineAndWriteNothing) {
    const auto& c = GetParam();
    // The leading "/" is cut off before joining, because std::filesystem drops the left side when
    // the right side is an absolute path: home / "/absent.json" would be "/absent.json".
    auto file = c.file.starts_with("/") ? home_.path() / c.file.substr(1) : fixture(c.file);
    // Of the two paths in the test's home, only this one is created; "/absent.json" has to stay
    // missing.
    if (c.file == "/bom.json") std::ofstream(file) << "\xEF\xBB\xBF" << IntroductionFixtures::get().text("valid");
    ProgramOptions options{.env = c.env, .unset_env = c.unset_env};
    auto result = run(c.role, file, options);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, kBanner + (c.role == "present" ? "" : "ROLE=" + c.role + "\n"));
    EXPECT_EQ(result.err, c.error_line);
    EXPECT_FALSE(std::filesystem::exists(contacts()));
}

const std::string kVerifyFailed = "REMOTE_INTRODUCTION_VERIFY_FAILED:";

// Padding sets the length of the public keys: 44 base64 characters carry 33 bytes, less one for
// each "=", so "==" gives 31 and a single "=" gives 32. A key of 32 bytes can still be refused
// later, as InvalidPublicKey. A line feed after valid base64 is an error and is not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Roles, InboundFailures,
    ::testing::Values(
        FailedRun{"PresentExpired", "present", "expired", {}, {}, code_line(kVerifyFailed + "Introduction(Expired)")},
        FailedRun{"PresentChangedNonce", "present", "changed_nonce", {}, {}, code_line(kVerifyFailed + "InvalidSignature")},
        FailedRun{"PresentMissingFile", "present", "/absent.json", {}, {},
                  "Error: No such file or directory (os error 2)\n"},
        FailedRun{"PresentByteOrderMark", "present", "/bom.json", {}, {},
                  "Error: JSON error: byte-order mark at line 1, column 1\n"},
        FailedRun{"PresentKeyNotAPoint", "present", "valid",
                  {{"TAVRIN_INTRODUCTION_PUBLIC_KEY", "AgAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}}, {},
                  code_line(kVerifyFailed + "InvalidPublicKey")},
        FailedRun{"PresentKey31Bytes", "present", "valid",
                  {{"TAVRIN_INTRODUCTION_PUBLIC_KEY", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=="}}, {},
                  code_line("INTRODUCTION_PUBLIC_KEY_LENGTH_INVALID")},
        FailedRun{"PresentKey33Bytes", "present", "valid",
                  {{"TAVRIN_INTRODUCTION_PUBLIC_KEY", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}}, {},
                  code_line("INTRODUCTION_PUBLIC_KEY_LENGTH_INVALID")},
        FailedRun{"PresentKeyNotBase64", "present", "valid",
                  {{"TAVRIN_INTRODUCTION_PUBLIC_KEY", "AgAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\n"}}, {},
                  "Error: base64 error: the introduction public key is not valid standard base64\n"},
        FailedRun{"AcceptExpired", "accept", "expired", {}, {}, code_line(kVerifyFailed + "Introduction(Expired)")},
        FailedRun{"AcceptOwnIntroduction", "accept", "own_seat", {}, {}, code_line("SELF_CONTACT_NOT_PERMITTED")},
        FailedRun{"AcceptWithoutLocalAppData", "accept", "valid", {}, {"LOCALAPPDATA"},
                  code_line("LOCALAPPDATA_NOT_AVAILABLE")},
        FailedRun{"AcceptWithoutSeat", "accept", "valid", {{"LOCALAPPDATA", "/nonexistent-store"}}, {},
                  code_line("LOCAL_SEAT_NOT_PROVISIONED")},
        FailedRun{"DeclineChangedIssuer", "decline", "changed_alm_issuer_id", {}, {},
                  code_line(kVerifyFailed + "InvalidSignature")}),
    [](const auto& info) { return info.param.name; });

TEST_F(InboundRoles, AcceptStoresTheRelationshipOnce) {
    platform::SystemClock clock;
    // Times taken on both sides of the run bracket the stored one. The bounds below are inclusive,
    // since all three can fall in the same second.
    const auto before = unix_now(clock);
    ASSERT_TRUE(before) << before.error().diagnostic();
    auto first = run("accept", fixture("valid"));
    const auto after = unix_now(clock);
    ASSERT_TRUE(after) << after.error().diagnostic();
    ASSERT_EQ(first.exit_status, 0) << first.err;
    // The same name as in the RelationshipId test, because the seats and the introduction are the
    // same.
    const auto file = contacts() / "contact-009a703ab91338d972b2e5257061df3c.json";
    EXPECT_EQ(first.out, kBanner +
                             "ROLE=accept\n"
                             "RELATIONSHIP_ID=contact-009a703ab91338d972b2e5257061df3c\n"
                             "LOCAL_SEAT_ID=seat-a\n"
                             "REMOTE_SEAT_ID=seat-b\n"
                             "SOURCE_INTRODUCTION_ID=intro-b-0001\n"
                             "RELATIONSHIP_PATH=" +
                             file.string() +
                             "\n"
                             "CONTACT_RELATIONSHIP_ESTABLISHED=TRUE\n");

    const std::string stored = slurp(file.string());
    // Everything before the acceptance time, the one value that cannot be known beforehand.
    const std::string head =
        "{\n"
        "  \"schema\": \"tavrin-contact-relationship-v1\",\n"
        "  \"relationship_id\": \"contact-009a703ab91338d972b2e5257061df3c\",\n"
        "  \"local_seat_id\": \"seat-a\",\n"
        "  \"remote_seat_id\": \"seat-b\",\n"
        "  \"remote_seat_entitlement_id\": \"entitlement-b\",\n"
        "  \"source_introduction_id\": \"intro-b-0001\",\n"
        "  \"source_introduction_sha256\": \"" +
        sha256sum(fixture("valid")) + "\",\n  \"accepted_at_unix\": ";
    // Has to hold before the number is read: substr throws if the text is shorter than the head,
    // and the digits are expected exactly where the head ends.
    ASSERT_EQ(stored.substr(0, head.size()), head);
    ASSERT_TRUE(stored.ends_with("\n}\n"));
    const auto accepted_at = std::stoull(stored.substr(head.size()));
    EXPECT_GE(accepted_at, *before);
    EXPECT_LE(accepted_at, *after);
    // Rebuilds the whole file from the parsed number. This catches what stoull lets pass, such as
    // leading zeros or extra text after the digits.
    EXPECT_EQ(stored, head + std::to_string(accepted_at) + "\n}\n");

    // The same file again: the same name, refused by the file system; the first file stays as it was.
    auto second = run("accept", fixture("valid"));
    EXPECT_EQ(second.exit_status, 1);
    // The role line is already out when the write fails, but none of the relationship lines are,
    // so the output never claims a contact that was not stored by this run.
    EXPECT_EQ(second.out, kBanner + "ROLE=accept\n");
    EXPECT_EQ(second.err, "Error: File exists (os error 17)\n");
    EXPECT_EQ(slurp(file.string()), stored);

    // Declining it afterwards still works and leaves the store as it was.
    auto declined = run("decline", fixture("valid"));
    EXPECT_EQ(declined.exit_status, 0) << declined.err;
    // Counts directory entries; a default-made iterator is the end. One entry also means that the
    // refused accept left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(contacts()), {}), 1);

    // Another introduction from the same seat is another relationship.
    auto other = run("accept", fixture("second_introduction"));
    EXPECT_EQ(other.exit_status, 0) << other.err;
    // The introduction's identifier is part of the hash, so the same two seats get a second file
    // name and nothing collides.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(contacts()), {}), 2);
}

TEST_F(InboundRoles, AcceptReportsAContactsDirectoryThatCannotBeMade) {
    // A plain file takes the place of the directory, so accept gets past verification and fails at
    // storing.
    std::ofstream(contacts()) << "in the way";
    auto result = run("accept", fixture("valid"));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, kBanner + "ROLE=accept\n");
    EXPECT_EQ(result.err, "Error: Not a directory (os error 20)\n");
    // The file in the way is neither replaced nor emptied.
    EXPECT_EQ(slurp(contacts().string()), "in the way");
}

TEST_F(InboundRoles, DeclinePrintsItsLinesAndWritesNothing) {
    auto result = run("decline", fixture("valid"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, kBanner +
                              "ROLE=decline\n"
                              "INTRODUCTION_ID=intro-b-0001\n"
                              "REMOTE_SEAT_ID=seat-b\n"
                              "REMOTE_INTRODUCTION_VERIFIED=TRUE\n"
                              "CONTACT_RELATIONSHIP_ESTABLISHED=FALSE\n"
                              "INTRODUCTION_DECLINED=TRUE\n");
    EXPECT_FALSE(std::filesystem::exists(contacts()));
}

}  // namespace
}  // namespace tavrin
