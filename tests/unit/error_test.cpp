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
    std::string display;  // in the accept question
};

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, KeepsOneLine) {
    const auto& c = GetParam();
    EXPECT_EQ(escape_debug(c.input), c.debug);
    EXPECT_EQ(escape_controls(c.input), c.controls);
    EXPECT_EQ(escape_for_display(c.input), c.display);
}

INSTANTIATE_TEST_SUITE_P(
    Error, Escaping,
    ::testing::Values(
        EscapeCase{"Plain", "ROLE_REQUIRED", "ROLE_REQUIRED", "ROLE_REQUIRED", "ROLE_REQUIRED"},
        EscapeCase{"Backslash", "C:\\Users\\a b", "C:\\\\Users\\\\a b", "C:\\Users\\a b", "C:\\Users\\a b"},
        EscapeCase{"Quote", "say \"hi\"", "say \\\"hi\\\"", "say \"hi\"", "say \"hi\""},
        EscapeCase{"LineBreaks", "a\nb\r\tc", "a\\nb\\r\\tc", "a\\nb\\r\\tc", "a\\nb\\r\\tc"},
        EscapeCase{"Nul", std::string("x\0y", 3), "x\\0y", "x\\0y", "x\\0y"},
        EscapeCase{"EscapeAndDel", "\x1b[2J\x7f", "\\u{1b}[2J\\u{7f}", "\\u{1b}[2J\\u{7f}", "\\u{1b}[2J\\u{7f}"},
        // A line separator is no line end to a status line's reader, but a dialog breaks the line there.
        EscapeCase{"NonAscii", "caf\xc3\xa9 \xe2\x80\xa8", "caf\xc3\xa9 \xe2\x80\xa8", "caf\xc3\xa9 \xe2\x80\xa8",
                   "caf\xc3\xa9 \\u{2028}"},
        EscapeCase{"C1Control", "\xc2\x85", "\\u{85}", "\\u{85}", "\\u{85}"},
        EscapeCase{"StrayByte", "bad\xff", "bad\\u{ff}", "bad\xff", "bad\\u{ff}"},
        // Bidirectional controls reorder what a person sees: escaped in the question, left as they are
        // in status lines.
        EscapeCase{"RightToLeftOverride", "exe.\xe2\x80\xaegpj", "exe.\xe2\x80\xaegpj", "exe.\xe2\x80\xaegpj",
                   "exe.\\u{202e}gpj"},
        EscapeCase{"Isolates", "\xe2\x81\xa6" "a" "\xe2\x81\xa9\xe2\x81\xa7" "b" "\xe2\x81\xa8",
                   "\xe2\x81\xa6" "a" "\xe2\x81\xa9\xe2\x81\xa7" "b" "\xe2\x81\xa8",
                   "\xe2\x81\xa6" "a" "\xe2\x81\xa9\xe2\x81\xa7" "b" "\xe2\x81\xa8",
                   "\\u{2066}a\\u{2069}\\u{2067}b\\u{2068}"},
        EscapeCase{"MarksAndEmbeddings", "\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
                   "\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
                   "\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
                   "\\u{61c}\\u{200e}\\u{200f}\\u{202a}\\u{202b}\\u{202c}\\u{202d}"},
        // Forms of UTF-8 a decoder must refuse: a longer form than the character needs (a hidden
        // slash), a surrogate, beyond U+10FFFF, cut short. Each byte on its own is stray.
        EscapeCase{"Overlong", "\xe0\x80\xaf", "\\u{e0}\\u{80}\\u{af}", "\xe0\x80\xaf",
                   "\\u{e0}\\u{80}\\u{af}"},
        EscapeCase{"Surrogate", "\xed\xa0\x80", "\\u{ed}\\u{a0}\\u{80}", "\xed\xa0\x80",
                   "\\u{ed}\\u{a0}\\u{80}"},
        EscapeCase{"BeyondUnicode", "\xf4\x90\x80\x80", "\\u{f4}\\u{90}\\u{80}\\u{80}", "\xf4\x90\x80\x80",
                   "\\u{f4}\\u{90}\\u{80}\\u{80}"},
        EscapeCase{"CutShort", "\xe6\x97", "\\u{e6}\\u{97}", "\xe6\x97", "\\u{e6}\\u{97}"},
        // Their neighbours are ordinary characters.
        EscapeCase{"NeighboursOfTheControls", "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
                   "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa", "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
                   "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"}),
    [](const auto& info) { return info.param.name; });

// An error line repeats outside text (a JSON reader quotes the bytes it stopped at): what is not
// UTF-8 shows as \xNN, so the line is UTF-8 whatever encoding the file was saved in.
struct LineCase {
    std::string name;
    std::string input;
    std::string line;
};

class ErrorLineEscaping : public ::testing::TestWithParam<LineCase> {};

TEST_P(ErrorLineEscaping, ShowsBytesThatAreNotUtf8AsHex) {
    EXPECT_EQ(escape_for_line(GetParam().input), GetParam().line);
    EXPECT_EQ(Error::component(GetParam().input).diagnostic(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Error, ErrorLineEscaping,
    ::testing::Values(
        LineCase{"Utf8Unchanged", "Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 C:\\x",
                 "Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 C:\\x"},
        LineCase{"ControlsAsInStatusLines", "a\nb\x1b", "a\\nb\\u{1b}"},
        LineCase{"Cp1252", "'\"Zo\xeb\"'", "'\"Zo\\xeb\"'"},
        // "中文" in GBK: no byte of it starts a well-formed sequence.
        LineCase{"Gbk", "\xd6\xd0\xce\xc4", "\\xd6\\xd0\\xce\\xc4"},
        // "Д" in cp1251, then "Ж" in UTF-8: the stray byte alone is escaped.
        LineCase{"Cp1251BesideUtf8", "\xc4\xd0\x96", "\\xc4\xd0\x96"},
        LineCase{"Utf16", std::string("{\0\"\0", 4), "{\\0\"\\0"},
        LineCase{"Overlong", "\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
        LineCase{"CutShortAtTheEnd", "ab\xf0\x9f\x98", "ab\\xf0\\x9f\\x98"}),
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
