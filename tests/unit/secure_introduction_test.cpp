// The introduction record: its validity rules and their order, strict reading, compact form and
// the file-name test.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "../support/fake_clock.h"
#include "introductions/secure_introduction.h"

namespace tavrin {
namespace {

using E = SecureIntroductionError;

// Valid from 100 to 200, so the time 150 used by most cases lies inside the window. The values
// follow the order of the struct's members, with both times before the nonce.
SecureIntroduction good_record() {
    return {"tavrin-introduction-v1", "intro-1", "seat-b", "establish-contact", 100, 200, "n-1"};
}

// One departure from good_record(), the time at which it is judged and the first rule that it
// should break.
struct RuleCase {
    std::string name;
    // Edits a fresh record in place, so a case states just what differs from a valid one.
    std::function<void(SecureIntroduction&)> change;
    // Unix seconds handed straight to the validator, so no clock is involved.
    std::uint64_t now;
    std::optional<E> expected;  // nullopt: valid
};

// Names the case in test listings (the default would print the raw bytes).
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

// Empty, as it merely ties the parameter type to the suite's name.
class ValidationRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ValidationRules, FirstFailingRuleWins) {
    const auto& c = GetParam();
    // A new record for each case, so changes cannot carry over.
    SecureIntroduction record = good_record();
    c.change(record);
    auto result = validate_secure_introduction(record, c.now);
    if (c.expected) {
        ASSERT_FALSE(result.has_value());
        // Compared as text, so that a failure shows the names of both errors.
        EXPECT_EQ(to_string(result.error()), to_string(*c.expected));
    } else {
        // The streamed part is evaluated only when the check fails, so error() is not called on a
        // valid result.
        EXPECT_TRUE(result.has_value()) << to_string(result.error());
    }
}

// For cases in which the time alone decides the outcome.
auto no_change = [](SecureIntroduction&) {};

// Cases that break two rules pin the order of the checks: schema before purpose, a blank id before
// expiry, the time window before expiry. The end of the window is exclusive: with expiry at 200,
// the time 199 is valid and 200 is expired. Blank means White_Space in the Unicode sense, so
// U+3000 and U+00A0 count as empty, while " a " is accepted as it stands.
INSTANTIATE_TEST_SUITE_P(
    SecureIntroduction, ValidationRules,
    ::testing::Values(
        RuleCase{"Valid", no_change, 150, std::nullopt},
        RuleCase{"SchemaOtherCase", [](auto& r) { r.schema = "Tavrin-introduction-v1"; }, 150, E::WrongSchema},
        RuleCase{"SchemaTrailingSpace", [](auto& r) { r.schema += " "; }, 150, E::WrongSchema},
        RuleCase{"SchemaAndPurposeWrong",
                 [](auto& r) {
                     // Both fields are wrong and WrongSchema is expected, so the schema has to be
                     // checked first.
                     r.schema = "x";
                     r.purpose = "y";
                 },
                 150, E::WrongSchema},
        RuleCase{"PurposeWrong", [](auto& r) { r.purpose = "establish-contact "; }, 150, E::WrongPurpose},
        RuleCase{"IntroductionIdEmpty", [](auto& r) { r.introduction_id = ""; }, 150, E::EmptyIntroductionId},
        RuleCase{"IntroductionIdBlankAndExpired", [](auto& r) { r.introduction_id = "\u3000"; }, 999,
                 E::EmptyIntroductionId},
        RuleCase{"SeatThreeSpaces", [](auto& r) { r.from_seat_id = "   "; }, 150, E::EmptySeatId},
        RuleCase{"SeatNoBreakSpace", [](auto& r) { r.from_seat_id = "\u00a0"; }, 150, E::EmptySeatId},
        RuleCase{"SeatLetterBetweenSpaces", [](auto& r) { r.from_seat_id = " a "; }, 150, std::nullopt},
        RuleCase{"NonceTabAndLineFeed", [](auto& r) { r.nonce = "\t\n"; }, 150, E::EmptyNonce},
        // U+200B has no White_Space property: the nonce is not blank.
        RuleCase{"NonceZeroWidthSpace", [](auto& r) { r.nonce = "\u200b"; }, 150, std::nullopt},
        RuleCase{"EqualTimesInFuture",
                 [](auto& r) { r.issued_at_unix = r.expires_at_unix = 5000; }, 150, E::InvalidTimeWindow},
        RuleCase{"WindowBackwardsAndOver",
                 [](auto& r) {
                     // At time 999 this record is expired as well, but a window that ends at 100
                     // and begins at 200 is reported first.
                     r.issued_at_unix = 200;
                     r.expires_at_unix = 100;
                 },
                 999, E::InvalidTimeWindow},
        RuleCase{"NowAtExpiry", no_change, 200, E::Expired},
        RuleCase{"NowOneSecondBeforeExpiry", no_change, 199, std::nullopt},
        RuleCase{"IssuedFarInFuture",
                 [](auto& r) {
                     // Far later than the time 150 and still valid: an issue time in the future is
                     // no reason for refusal.
                     r.issued_at_unix = 4000000000;
                     // One second after issue is enough for a window; equal times are refused, as
                     // EqualTimesInFuture shows.
                     r.expires_at_unix = 4000000001;
                 },
                 150, std::nullopt},
        RuleCase{"LargestTimes",
                 [](auto& r) {
                     // Zero is an ordinary issue time, not a sign that the value is absent.
                     r.issued_at_unix = 0;
                     // The time is one less than this, so the record has not expired. Arithmetic
                     // that added to the expiry would wrap around to 0 and fail here.
                     r.expires_at_unix = UINT64_MAX;
                 },
                 UINT64_MAX - 1, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// The text must be valid JSON even when readable is false, because the test parses it before the
// reader sees it.
struct ReadCase {
    std::string name;
    std::string json;
    bool readable;
};

// Names the case in test listings (the default would print the raw bytes).
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class RecordReading : public ::testing::TestWithParam<ReadCase> {};

// Works in two steps: the strict parser must accept the text, then the reader judges the members
// and their types. A refusal expected here therefore belongs to the second step.
TEST_P(RecordReading, AcceptsOnlyWellTypedRecords) {
    const auto& c = GetParam();
    auto parsed = parse_strict_json(c.json);
    // A case that stops here has malformed JSON and would say nothing about the reader.
    ASSERT_TRUE(parsed.has_value()) << parsed.error().text();
    auto record = read_secure_introduction(*parsed);
    EXPECT_EQ(record.has_value(), c.readable) << (record ? "" : record.error().text());
    if (!record) {
        EXPECT_EQ(record.error().kind(), Error::Kind::Component);  // the reader's own text
    }
}

// Both arguments are spliced in as raw JSON, which lets a case give a time of the wrong type or
// range. extra follows the nonce and must bring its own leading comma, as R"(,"x":[1])" does.
std::string record_json(const std::string& times, const std::string& extra = "") {
    return R"({"schema":"tavrin-introduction-v1","introduction_id":"i","from_seat_id":"s",)"
           R"("purpose":"establish-contact",)" + times + R"(,"nonce":"n")" + extra + "}";
}

// Times must be plain integers from 0 to 18446744073709551615, which is 2^64 - 1; one more is
// refused. 1e3 is refused although its value is the whole number 1000. A member of another name
// does not disturb the reading. The two nonce cases are written out in full because record_json()
// puts in a string nonce itself.
INSTANTIATE_TEST_SUITE_P(
    SecureIntroduction, RecordReading,
    ::testing::Values(
        ReadCase{"ZeroAndLargestTime", record_json(R"("issued_at_unix":0,"expires_at_unix":18446744073709551615)"), true},
        ReadCase{"MemberOfOtherName", record_json(R"("issued_at_unix":1,"expires_at_unix":2)", R"(,"x":[1])"), true},
        ReadCase{"TimeAboveU64", record_json(R"("issued_at_unix":1,"expires_at_unix":18446744073709551616)"), false},
        ReadCase{"NegativeTime", record_json(R"("issued_at_unix":-1,"expires_at_unix":2)"), false},
        ReadCase{"FractionalTime", record_json(R"("issued_at_unix":1.5,"expires_at_unix":2)"), false},
        ReadCase{"ExponentTime", record_json(R"("issued_at_unix":1e3,"expires_at_unix":2000)"), false},
        ReadCase{"TimeAsString", record_json(R"("issued_at_unix":"1","expires_at_unix":2)"), false},
        ReadCase{"NonceNotString",
                 R"({"schema":"s","introduction_id":"i","from_seat_id":"s","purpose":"p","issued_at_unix":1,)"
                 R"("expires_at_unix":2,"nonce":null})",
                 false},
        ReadCase{"NonceMissing",
                 R"({"schema":"s","introduction_id":"i","from_seat_id":"s","purpose":"p","issued_at_unix":1,)"
                 R"("expires_at_unix":2})",
                 false},
        ReadCase{"NotAnObject", "[1,2]", false}),
    [](const auto& info) { return info.param.name; });

TEST(CompactForm, EscapesOnlyQuoteBackslashAndControls) {
    SecureIntroduction record{"tavrin-introduction-v1", "id/1", "seat", "establish-contact", 0, 18446744073709551615u,
                              "a\"b\\c\b\f\n\r\t\x01\x1f\x7f/\xc3\xa9"};
    // Starts with text in it, to show that append_compact() adds to the string and does not
    // replace it.
    std::string out = "prefix:";
    append_compact(out, record);
    // The comparison fixes the order of the members and the absence of white space between them,
    // besides the escapes.
    EXPECT_EQ(out,
              "prefix:{\"schema\":\"tavrin-introduction-v1\",\"introduction_id\":\"id/1\",\"from_seat_id\":\"seat\","
              "\"purpose\":\"establish-contact\",\"issued_at_unix\":0,\"expires_at_unix\":18446744073709551615,"
              "\"nonce\":\"a\\\"b\\\\c\\b\\f\\n\\r\\t\\u0001\\u001f\x7f/\xc3\xa9\"}");
}

TEST(CompactForm, NulBecomesUnicodeEscape) {
    std::string out;
    // The length 3 is given because a string_view made from the bare literal would end at the NUL
    // and hold just "a".
    append_compact_string(out, std::string_view("a\0b", 3));
    EXPECT_EQ(out, "\"a\\u0000b\"");
}

struct SafeCase {
    std::string id;
    bool safe;
};

// Names the case in test listings (the default would print the raw bytes).
void PrintTo(const SafeCase& c, std::ostream* os) { *os << "\"" + c.id + "\""; }

// Shared by two instantiations, one for the permitted characters and one for device names.
class FileNameSafe : public ::testing::TestWithParam<SafeCase> {};

TEST_P(FileNameSafe, OnlyAsciiLettersDigitsHyphenUnderscore) {
    EXPECT_EQ(is_filename_safe(GetParam().id), GetParam().safe) << GetParam().id;
}

// No name generator here: ids such as "a/b" cannot be part of a test name, so GoogleTest numbers
// the cases. The empty id is refused too, and "\xc3\xa4" is a letter outside ASCII.
INSTANTIATE_TEST_SUITE_P(SecureIntroduction, FileNameSafe,
                         ::testing::Values(SafeCase{"", false}, SafeCase{"a.b", false}, SafeCase{"a b", false},
                                           SafeCase{"\xc3\xa4", false}, SafeCase{"a/b", false},
                                           SafeCase{"..", false}, SafeCase{"a\\b", false},
                                           SafeCase{"Intro_09-zZ", true}));

// Names Windows takes for devices, in any letter case, are refused on every system, so that an id
// one system stores is never one the other cannot; names that only begin or end like them pass.
INSTANTIATE_TEST_SUITE_P(WindowsDeviceNames, FileNameSafe,
                         ::testing::Values(SafeCase{"CON", false}, SafeCase{"con", false}, SafeCase{"Prn", false},
                                           SafeCase{"aUX", false}, SafeCase{"NUL", false}, SafeCase{"COM0", false},
                                           SafeCase{"com1", false}, SafeCase{"Com9", false}, SafeCase{"LPT0", false},
                                           SafeCase{"lpt9", false}, SafeCase{"CONx", true}, SafeCase{"xNUL", true},
                                           SafeCase{"NULL", true}, SafeCase{"COM", true}, SafeCase{"COM10", true},
                                           SafeCase{"LPT-1", true}, SafeCase{"CON_", true}, SafeCase{"AUX-1", true}));

TEST(UnixNow, WholeSecondsOfTheWallClockAndNoneBefore1970) {
    using std::chrono::system_clock;
    testing::FakeClock clock;
    // The 999 milliseconds are dropped, not rounded up: 1700000000999 gives 1700000000. The epoch
    // itself is the earliest time accepted and gives 0.
    for (auto [since_epoch, seconds] : {std::pair{std::chrono::milliseconds(1700000000999), 1700000000u},
                                        std::pair{std::chrono::milliseconds(0), 0u}}) {
        clock.wall = system_clock::time_point(since_epoch);
        const auto now = unix_now(clock);
        ASSERT_TRUE(now) << now.error().text();
        EXPECT_EQ(*now, seconds);
    }
    // One second before the epoch has no unsigned value, so an error is expected and not a number
    // wrapped round to near 2^64.
    clock.wall = system_clock::time_point(std::chrono::seconds(-1));
    const auto before_1970 = unix_now(clock);
    ASSERT_FALSE(before_1970);
    EXPECT_EQ(before_1970.error().diagnostic(), "system clock error: the time is before 1970-01-01 00:00:00 UTC");
}

}  // namespace
}  // namespace tavrin
