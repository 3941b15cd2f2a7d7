/*
 * Runs append_hex over a table of rows, each giving a 64-bit value, a digit count, a letter case
 * and the text expected. The output string already holds a "<" before the call, so each row also
 * shows that the digits are added after existing text and do not replace it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/text.h"

namespace tavrin {
namespace {

struct HexCaseRow {
    std::uint64_t value;
    int digits;
    HexCase letters;
    const char* expected;
};

class AppendHex : public ::testing::TestWithParam<HexCaseRow> {};

TEST_P(AppendHex, WritesExactlyTheLowDigits) {
    const HexCaseRow& row = GetParam();
    std::string out = "<";
    append_hex(out, row.value, row.digits, row.letters);
    EXPECT_EQ(out, std::string("<") + row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AppendHex,
    ::testing::Values(HexCaseRow{0x1f, 4, HexCase::Lower, "001f"},                      // leading zeros kept
                      HexCaseRow{0x8007000e, 8, HexCase::Upper, "8007000E"},            // a negative HRESULT's bits
                      HexCaseRow{0xabc, 2, HexCase::Lower, "bc"},                       // only the low digits
                      HexCaseRow{0xffffffffffffffff, 16, HexCase::Lower, "ffffffffffffffff"},  // the whole width
                      HexCaseRow{0x5, 0, HexCase::Lower, ""}));                         // no digits asked

}  // namespace
}  // namespace tavrin
