// The authority-signed envelope: strict reading, the verification steps in their order, the
// signature encoding rules, the public key check and the seat binding. Every signed file comes
// from the stand-alone Python signer.

#include <gtest/gtest.h>

#include "../support/introduction_fixtures.h"
#include "introductions/alm_introduction.h"

namespace tavrin {
namespace {

using testing::IntroductionFixtures;

constexpr std::uint64_t kNow = 1800000000;  // after the fixtures' issue time, before their expiry

// Flattens success and error into one text, so a table row can state either as a plain string and
// a mismatch prints readably.
std::string outcome(const std::expected<void, AlmIntroductionError>& result) {
    return result ? "OK" : to_string(result.error());
}

// Throws when the envelope cannot be read, so a broken fixture ends the test instead of passing
// for a verification result. Even the files meant to fail verification must therefore be readable.
AlmAuthorizedIntroduction read_fixture(const std::string& name) {
    auto envelope = read_alm_introduction(IntroductionFixtures::get().text(name));
    if (!envelope) throw std::runtime_error(name + ": " + envelope.error().text());
    return *envelope;
}

// The file and key are fixture names, looked up when the test runs; expected is the text that
// outcome gives.
struct VerifyCase {
    std::string file;
    std::string key;
    std::string expected;
};

// Names the case in test listings (the default would print the raw bytes).
void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.file + " with key " + c.key; }

class Verification : public ::testing::TestWithParam<VerifyCase> {};

// A file may break several rules at once, and only the error met first is reported. The expected
// text thus pins the order of the checks as well as their results.
TEST_P(Verification, GivesTheFirstFailingStep) {
    const auto& c = GetParam();
    auto key = IntroductionFixtures::get().key_bytes(c.key);
    EXPECT_EQ(outcome(verify_alm_introduction(read_fixture(c.file), kNow, key)), c.expected);
}

// Both helpers fix the key to "authority", so in the first table only the file varies; rows with
// another key are written out in full.
VerifyCase ok(std::string file) { return {file, "authority", "OK"}; }
VerifyCase fails(std::string file, std::string expected) { return {file, "authority", expected}; }

// The changed_ rows expect InvalidSignature, so each must still pass the earlier checks to get
// that far. Length has its own error, apart from encoding: 48 and 65 bytes make 64 and 88 base64
// characters, both well-formed text. Tests are named by file alone, so a file can stand in this
// table only once; the next table repeats "valid" and so adds the key to the name.
INSTANTIATE_TEST_SUITE_P(
    SignedFiles, Verification,
    ::testing::Values(
        ok("valid"), ok("reformatted"), ok("escapes"), ok("extreme_times"), ok("own_seat"),
        fails("expired", "Introduction(Expired)"), fails("wrong_schema", "Introduction(WrongSchema)"),
        fails("blank_issuer_bad_signature", "EmptyAlmIssuerId"),
        fails("blank_entitlement", "EmptySeatEntitlementId"), fails("blank_signature", "EmptySignature"),
        fails("signature_trailing_newline", "InvalidSignatureEncoding"),
        fails("signature_spaces", "InvalidSignatureEncoding"),
        fails("signature_no_padding", "InvalidSignatureEncoding"),
        fails("signature_leftover_bits", "InvalidSignatureEncoding"),
        fails("signature_urlsafe", "InvalidSignatureEncoding"),
        fails("signature_48_bytes", "InvalidSignatureLength"),
        fails("signature_65_bytes", "InvalidSignatureLength"),
        fails("changed_introduction_id", "InvalidSignature"), fails("changed_from_seat_id", "InvalidSignature"),
        fails("changed_issued_at_unix", "InvalidSignature"), fails("changed_expires_at_unix", "InvalidSignature"),
        fails("changed_nonce", "InvalidSignature"), fails("changed_alm_issuer_id", "InvalidSignature"),
        fails("changed_seat_entitlement_id", "InvalidSignature")),
    [](const auto& info) { return info.param.file; });

// The key is looked at only after the four cheap checks, and before the signature's encoding.
INSTANTIATE_TEST_SUITE_P(
    Keys, Verification,
    ::testing::Values(VerifyCase{"valid", "not_a_point", "InvalidPublicKey"},
                      VerifyCase{"expired", "not_a_point", "Introduction(Expired)"},
                      VerifyCase{"blank_signature", "not_a_point", "EmptySignature"},
                      VerifyCase{"signature_no_padding", "not_a_point", "InvalidPublicKey"},
                      VerifyCase{"valid", "other_authority", "InvalidSignature"},
                      VerifyCase{"valid", "x_zero_sign_set", "InvalidSignature"},
                      VerifyCase{"valid", "y_equals_p", "InvalidSignature"}),
    [](const auto& info) { return info.param.file + "_" + info.param.key; });

// The expiry time itself is already too late: one second before it the envelope passes, at that
// second it fails. The envelope and key stay the same, so the clock alone makes the difference.
TEST(Verification, ExpiresExactlyAtItsExpiryTime) {
    auto key = IntroductionFixtures::get().key_bytes("authority");
    auto envelope = read_fixture("valid");
    EXPECT_EQ(outcome(verify_alm_introduction(envelope, IntroductionFixtures::expires_at - 1, key)), "OK");
    EXPECT_EQ(outcome(verify_alm_introduction(envelope, IntroductionFixtures::expires_at, key)),
              "Introduction(Expired)");
}

// expected_seat is the seat the caller claims to be, not the one in the file; the two are compared
// during verification.
struct BindingCase {
    std::string file;
    std::string expected_seat;
    std::string expected;
};

// Names the case in test listings (the default would print the raw bytes).
void PrintTo(const BindingCase& c, std::ostream* os) { *os << c.file + " for " + c.expected_seat; }

class SeatBinding : public ::testing::TestWithParam<BindingCase> {};

// This calls the wider check, which takes the expected seat as well and still reports the errors
// of the plain verification.
TEST_P(SeatBinding, ComparesTheSeatByteForByteAfterTheSignature) {
    const auto& c = GetParam();
    auto key = IntroductionFixtures::get().key_bytes("authority");
    EXPECT_EQ(outcome(verify_alm_authorized_introduction(read_fixture(c.file), c.expected_seat, kNow, key)),
              c.expected);
}

// The near misses rule out looser comparisons: "Seat-b" folding case, "seat-b " trimming, "seat-"
// matching a prefix. The last two rows have a wrong seat and a second defect, and the second
// defect must win, so a mismatch is reported only for an envelope that is otherwise valid.
INSTANTIATE_TEST_SUITE_P(Envelope, SeatBinding,
                         ::testing::Values(BindingCase{"valid", "seat-b", "OK"},
                                           BindingCase{"valid", "seat-a", "SeatBindingMismatch"},
                                           BindingCase{"valid", "Seat-b", "SeatBindingMismatch"},
                                           BindingCase{"valid", "seat-b ", "SeatBindingMismatch"},
                                           BindingCase{"valid", "seat-", "SeatBindingMismatch"},
                                           BindingCase{"changed_nonce", "seat-a", "InvalidSignature"},
                                           BindingCase{"expired", "seat-a", "Introduction(Expired)"}));

// The signature covers these exact bytes, so field order, spacing and escaping must all stay as
// they are; a change to any of them would make existing signatures fail.
TEST(SignedPayload, IsTheCompactRecordBetweenTheTwoIds) {
    // The values are given by position, so reordering the struct's fields would break this test.
    // The quote and the line feed in the ids show the escaping, as \" and \n, and the last value
    // must not appear in the payload at all.
    AlmAuthorizedIntroduction envelope{
        {"tavrin-introduction-v1", "i", "s", "establish-contact", 1, 2, "n"}, "alm\"1", "ent\n1", "ignored"};
    EXPECT_EQ(signed_payload(envelope),
              R"({"introduction":{"schema":"tavrin-introduction-v1","introduction_id":"i","from_seat_id":"s",)"
              R"("purpose":"establish-contact","issued_at_unix":1,"expires_at_unix":2,"nonce":"n"},)"
              R"("alm_issuer_id":"alm\"1","seat_entitlement_id":"ent\n1"})");
}

struct ReadCase {
    std::string name;
    std::string text;
    bool readable;
};

// Names the case in test listings (the default would print the raw bytes).
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class EnvelopeReading : public ::testing::TestWithParam<ReadCase> {};

// Refusals must all be of the Component kind, whatever the cause. The error is looked at only when
// there is no envelope, because error() may not be called on a result that holds a value.
TEST_P(EnvelopeReading, IsStrict) {
    const auto& c = GetParam();
    auto envelope = read_alm_introduction(c.text);
    EXPECT_EQ(envelope.has_value(), c.readable) << (envelope ? "" : envelope.error().text());
    if (!envelope) {
        EXPECT_EQ(envelope.error().kind(), Error::Kind::Component);
    }
}

// Must stay above kEnvelope, which is built from it: within one source file such constants are
// initialised in the order they are written.
const std::string kRecord =
    R"({"schema":"tavrin-introduction-v1","introduction_id":"i","from_seat_id":"s","purpose":"establish-contact",)"
    R"("issued_at_unix":1,"expires_at_unix":2,"nonce":"n"})";
// Readable although "x" is not valid base64 and the times are long past: reading settles only the
// form, and verification judges the values.
const std::string kEnvelope =
    R"({"introduction":)" + kRecord + R"(,"alm_issuer_id":"a","seat_entitlement_id":"e","signature_b64":"x"})";

// Cutting the last character removes the closing brace, so another member can be added: the record
// then ends in "nonce":"n","nonce":"m"} and must be refused rather than let one value win. The NUL
// is built with a count because a "\0" literal would append nothing. After the value only JSON's
// own white space may follow, which leaves out the no-break space.
INSTANTIATE_TEST_SUITE_P(
    Envelope, EnvelopeReading,
    ::testing::Values(
        ReadCase{"Plain", kEnvelope, true},
        ReadCase{"TrailingJsonWhiteSpace", kEnvelope + " \r\n\t", true},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF" + kEnvelope, false},
        ReadCase{"NulAfterValue", kEnvelope + std::string(1, '\0'), false},
        ReadCase{"SecondValue", kEnvelope + "{}", false},
        ReadCase{"TrailingNoBreakSpace", kEnvelope + "\xc2\xa0", false},
        ReadCase{"DuplicateInsideRecord",
                 R"({"introduction":)" + kRecord.substr(0, kRecord.size() - 1) +
                     R"(,"nonce":"m"},"alm_issuer_id":"a","seat_entitlement_id":"e","signature_b64":"x"})",
                 false},
        ReadCase{"DuplicateAtTop", kEnvelope.substr(0, kEnvelope.size() - 1) + R"(,"alm_issuer_id":"b"})", false},
        ReadCase{"SignatureMissing",
                 R"({"introduction":)" + kRecord + R"(,"alm_issuer_id":"a","seat_entitlement_id":"e"})", false},
        ReadCase{"IntroductionNotObject",
                 R"({"introduction":"{}","alm_issuer_id":"a","seat_entitlement_id":"e","signature_b64":"x"})",
                 false},
        ReadCase{"TopLevelArray", "[" + kEnvelope + "]", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin
