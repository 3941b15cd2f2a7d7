// The operator's path line at a call prompt.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "../support/input_stream.h"
#include "../support/recording_status_sink.h"
#include "core/releaser.h"
#include "call/prompt.h"

namespace tavrin {
namespace {

struct PromptCase {
    std::string name;
    std::string input;
    std::string path;
};

class PromptPath : public ::testing::TestWithParam<PromptCase> {};

// The prompt itself must be printed exactly as given, and the path must come back without the
// white space around it.
TEST_P(PromptPath, TrimsWhiteSpaceOnly) {
    std::string input = GetParam().input;
    auto in = testing::input_stream(input);
    ASSERT_TRUE(in);
    // The sink is not handed to prompt_path, so it has to exist before the call to catch the
    // prompt.
    testing::RecordingStatusSink printed;
    auto path = prompt_path("ENTER OFFER JSON PATH: ", in.get());
    EXPECT_EQ(printed.take(), "ENTER OFFER JSON PATH: ");
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_EQ(*path, GetParam().path);
}

// In UnicodeWhiteSpace the bytes are U+3000 before the name, U+00A0 and U+2028 after it. Blanks
// inside a path stay, as in "my offer.json". Input that is already at its end gives an empty path,
// not an error.
INSTANTIATE_TEST_SUITE_P(
    Prompt, PromptPath,
    ::testing::Values(PromptCase{"LineEnd", "k2d-offer.json\n", "k2d-offer.json"},
                      PromptCase{"ConsoleLineEnd", "k2d-offer.json\r\n", "k2d-offer.json"},
                      PromptCase{"BlanksAndTab", "  dir/my offer.json \t\n", "dir/my offer.json"},
                      PromptCase{"UnicodeWhiteSpace", "\xE3\x80\x80" "a.json\xC2\xA0\xE2\x80\xA8\n", "a.json"},
                      PromptCase{"QuotesKept", "\"C:\\My Files\\k2d-offer.json\"\n", "\"C:\\My Files\\k2d-offer.json\""},
                      PromptCase{"OnlyFirstLine", "first.json\nsecond.json\n", "first.json"},
                      PromptCase{"NoLineEndBeforeEndOfInput", "last.json", "last.json"},
                      PromptCase{"EndOfInput", "", ""}),
    [](const auto& info) { return info.param.name; });

// The system's calls take a path up to its first NUL: "valid.json\0junk" would open valid.json.
TEST(PromptPath, NulInTheLineIsAnErrorNeverACut) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes after a NUL, where a plain literal would be cut. The NUL stands
    // inside the name, before it, among the trailing white space, and at the end of input without
    // a line end; trimming must hide none of them.
    for (std::string input : {"valid.json\0junk\n"s, "\0valid.json\n"s, "valid.json \0\r\n"s, "valid.json\0"s}) {
        auto in = testing::input_stream(input);
        ASSERT_TRUE(in);
        testing::RecordingStatusSink printed;
        auto path = prompt_path("ENTER OFFER JSON PATH: ", in.get());
        ASSERT_FALSE(path) << *path;
        EXPECT_TRUE(path.error().is_code("PATH_LINE_CONTAINS_NUL")) << path.error().text();
    }
    // A NUL on a later line is not part of the path.
    std::string later = "valid.json\n\0junk\n"s;
    // Only the first line is judged, so the same byte after the line feed leaves the path valid.
    auto in = testing::input_stream(later);
    ASSERT_TRUE(in);
    testing::RecordingStatusSink printed;
    auto path = prompt_path("ENTER OFFER JSON PATH: ", in.get());
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_EQ(*path, "valid.json");
}

}  // namespace
}  // namespace tavrin
