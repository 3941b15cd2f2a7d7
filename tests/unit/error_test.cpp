// The error line and status lines must stay one line whatever text they carry.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tavrin
