// The error line and status lines must stay one line whatever text they carry.

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "core/error.h"

namespace tavrin {
namespace {

struct EscapeCase {
    std::string name;
    std::string input;
    std::string debug;     // inside an error code's quotes
    std::string controls; // inside a status value
};

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, KeepsOneLine) {
    const auto& c = GetParam();
    EXPECT_EQ(escape_debug(c.input), c.debug);
    EXPECT_EQ(escape_controls(c.input), c.controls);
}

INSTANTIATE_TEST_SUITE_P(
    Error, Escaping,
    ::testing::Values(
        EscapeCase{"Plain", "ROLE_REQUIRED", "ROLE_REQUIRED", "ROLE_REQUIRED"},
        EscapeCase{"Backslash", "C:\\Users\\a b", "C:\\\\Users\\\\a b", "C:\\Users\\a b"},
        EscapeCase{"Quote", "say \"hi\"", "say \\\"hi\\\"", "say \"hi\""},
        EscapeCase{"LineBreaks", "a\nb\r\tc", "a\\nb\\r\\tc", "a\\nb\\r\\tc"},
        EscapeCase{"Nul", std::string("x\0y", 3), "x\\0y", "x\\0y"},
        EscapeCase{"EscapeAndDel", "\x1b[2J\x7f", "\\u{1b}[2J\\u{7f}", "\\u{1b}[2J\\u{7f}"},
        EscapeCase{"NonAscii", "caf\xc3\xa9 \xe2\x80\xa8", "caf\xc3\xa9 \xe2\x80\xa8", "caf\xc3\xa9 \xe2\x80\xa8"},
        EscapeCase{"C1Control", "\xc2\x85", "\\u{85}", "\\u{85}"},
        EscapeCase{"StrayByte", "bad\xff", "bad\\u{ff}", "bad\xff"}),
    [](const auto& info) { return info.param.name; });

TEST(Error, DiagnosticForms) {
    EXPECT_EQ(Error::code("INTRODUCTION_HTTP_ERROR:500:{\"e\":\"x\"}\nmore").diagnostic(),
              "Custom { kind: Other, error: \"INTRODUCTION_HTTP_ERROR:500:{\\\"e\\\":\\\"x\\\"}\\nmore\" }");
    EXPECT_EQ(Error::component("line one\nline two").diagnostic(), "line one\\nline two");
    EXPECT_EQ(Error::os(ENOENT).diagnostic(), "No such file or directory (os error 2)");
}

// The system's own words for its numbers (on Windows its messages, which end in a full stop and a
// line end, some over several lines): one line, no closing stop, then the number.
TEST(Error, SystemErrorsAreOneLineThenTheirNumber) {
    for (int number : {2, 3, 5, 32, 87, 183, 267}) {
        const std::string text = Error::os(std::error_code(number, std::system_category())).text();
        const std::string tail = " (os error " + std::to_string(number) + ")";
        ASSERT_GT(text.size(), tail.size()) << text;
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
        const std::string words = text.substr(0, text.size() - tail.size());
        EXPECT_EQ(words.find_first_of("\r\n"), std::string::npos) << text;
        EXPECT_NE(words.back(), '.') << text;
        EXPECT_NE(words.back(), ' ') << text;
    }
}

}  // namespace
}  // namespace tavrin
