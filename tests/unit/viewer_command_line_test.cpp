// The Windows opener's command line: how each argument survives the C runtime's parsing.

#include <gtest/gtest.h>

#include "platform/windows_command_line.h"

namespace tavrin::platform {
namespace {

struct QuotingCase {
    std::string name;
    std::wstring argument;
    std::wstring written;
};

class WindowsQuoting : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(WindowsQuoting, WritesTheArgumentSoItParsesBackWhole) {
    EXPECT_EQ(windows_command_line({L"x", GetParam().argument}), L"x " + GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, WindowsQuoting,
    ::testing::Values(QuotingCase{"Plain", L"C:\\Users\\A\\i.svg", L"C:\\Users\\A\\i.svg"},
                      QuotingCase{"Empty", L"", L"\"\""},
                      QuotingCase{"Blank", L"C:\\Users\\A B\\i.svg", L"\"C:\\Users\\A B\\i.svg\""},
                      QuotingCase{"Tab", L"a\tb", L"\"a\tb\""},
                      // A backslash before the closing quote would escape it: it is doubled.
                      QuotingCase{"TrailingBackslashQuoted", L"C:\\A B\\", L"\"C:\\A B\\\\\""},
                      QuotingCase{"TrailingBackslashPlain", L"C:\\A\\", L"C:\\A\\"},
                      QuotingCase{"Quote", L"a\"b", L"a\\\"b"},
                      QuotingCase{"BackslashBeforeQuote", L"a\\\"b", L"a\\\\\\\"b"}),
    [](const auto& info) { return info.param.name; });

class ViewerCommand : public ::testing::TestWithParam<QuotingCase> {};

// The empty title comes before the path; a path cmd.exe would read as command syntax is quoted.
TEST_P(ViewerCommand, StartsThePathWithAnEmptyTitle) {
    EXPECT_EQ(viewer_command_line(GetParam().argument), L"cmd.exe /C start \"\" " + GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ViewerCommand,
    ::testing::Values(QuotingCase{"Plain", L"C:\\Users\\A\\i.svg", L"C:\\Users\\A\\i.svg"},
                      QuotingCase{"Blank", L"C:\\Users\\A B\\i.svg", L"\"C:\\Users\\A B\\i.svg\""},
                      QuotingCase{"Ampersand", L"C:\\Users\\R&D\\i.svg", L"\"C:\\Users\\R&D\\i.svg\""},
                      QuotingCase{"Caret", L"C:\\a^b\\i.svg", L"\"C:\\a^b\\i.svg\""},
                      QuotingCase{"Parenthesis", L"C:\\x(1)\\i.svg", L"\"C:\\x(1)\\i.svg\""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin::platform
