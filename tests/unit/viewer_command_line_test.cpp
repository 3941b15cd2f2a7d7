// The Windows opener's command line and environment: how each argument survives the C runtime's
// parsing, and how the path reaches cmd.exe.

#include <gtest/gtest.h>

#include "platform/viewer_command_line.h"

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

// Nothing of the path is on the interpreter's command line: it reads the path from its variable.
TEST(ViewerCommand, NamesThePathOnlyThroughItsVariable) {
    EXPECT_EQ(viewer_command_line(), L"cmd.exe /D /V:OFF /C start \"\" \"%TAVRIN_VIEW_PATH%\"");
}

// An environment block from its entries: each ended by a NUL, the block by one more.
std::wstring block_of(const std::vector<std::wstring>& entries) {
    std::wstring block;
    for (const auto& entry : entries) block.append(entry).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

struct PathCase {
    std::string name;
    std::wstring path;
};

class ViewerPath : public ::testing::TestWithParam<PathCase> {};

// Paths cmd.exe would read as command syntax or expand reach the variable as they are.
TEST_P(ViewerPath, GoesIntoTheVariableUnchanged) {
    const std::wstring environment = block_of({L"TEMP=C:\\t"});
    EXPECT_EQ(environment_block_with(environment.c_str(), viewer_path_variable, GetParam().path),
              block_of({L"TAVRIN_VIEW_PATH=" + GetParam().path, L"TEMP=C:\\t"}));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ViewerPath,
    ::testing::Values(PathCase{"Plain", L"C:\\Users\\A\\i.svg"}, PathCase{"Blank", L"C:\\Users\\A B\\i.svg"},
                      PathCase{"Ampersand", L"C:\\Users\\R&D\\i.svg"}, PathCase{"Caret", L"C:\\a^b\\i.svg"},
                      PathCase{"Parenthesis", L"C:\\x(1)\\i.svg"}, PathCase{"Percent", L"C:\\%USERNAME%\\i.svg"},
                      PathCase{"Exclamation", L"C:\\!x!\\i.svg"}, PathCase{"EqualsSign", L"C:\\a=b\\i.svg"}),
    [](const auto& info) { return info.param.name; });

struct BlockCase {
    std::string name;
    std::vector<std::wstring> before;
    std::vector<std::wstring> after;
};

class ViewerEnvironment : public ::testing::TestWithParam<BlockCase> {};

// Windows wants the block's entries in case-blind order of their names.
TEST_P(ViewerEnvironment, SetsTheVariableInNameOrder) {
    const std::wstring before = block_of(GetParam().before);
    EXPECT_EQ(environment_block_with(before.c_str(), viewer_path_variable, L"v"), block_of(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ViewerEnvironment,
    ::testing::Values(
        // Drive entries ("=C:=C:\\w") are named "=C:" and stay first.
        BlockCase{"BetweenOthers",
                  {L"=C:=C:\\w", L"ALLUSERSPROFILE=x", L"TEMP=t"},
                  {L"=C:=C:\\w", L"ALLUSERSPROFILE=x", L"TAVRIN_VIEW_PATH=v", L"TEMP=t"}},
        BlockCase{"Last", {L"A=1"}, {L"A=1", L"TAVRIN_VIEW_PATH=v"}},
        BlockCase{"LetterCaseIgnored", {L"path=p", L"tmp=t"}, {L"path=p", L"TAVRIN_VIEW_PATH=v", L"tmp=t"}},
        BlockCase{"ReplacesTheSameNameInAnyCase",
                  {L"Tavrin_View_Path=old", L"TEMP=t"},
                  {L"TAVRIN_VIEW_PATH=v", L"TEMP=t"}},
        BlockCase{"Empty", {}, {L"TAVRIN_VIEW_PATH=v"}}),
    [](const auto& info) { return info.param.name; });

TEST(ViewerEnvironment, WithoutABlockHoldsOnlyTheVariable) {
    EXPECT_EQ(environment_block_with(nullptr, viewer_path_variable, L"v"), block_of({L"TAVRIN_VIEW_PATH=v"}));
}

}  // namespace
}  // namespace tavrin::platform
