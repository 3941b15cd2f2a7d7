// The front end as a user meets it: the built program run with various argument lists.

#include <gtest/gtest.h>

#include "../support/program_texts.h"
#include "../support/run_program.h"
#include "../support/temp_dir.h"

namespace tavrin {
namespace {

using testing::code_line;
using testing::ProgramOptions;
using testing::run_program_process;
using testing::TempDir;

const std::string kBanner = testing::expected_banner("stun.test.invalid");

const std::string kUsage =
    "USAGE:\n"
    "  tavrin-m47-k2d-e.exe add-intercom\n"
    "  tavrin-m47-k2d-e.exe scan-intercom\n"
    "  tavrin-m47-k2d-e.exe introduction\n"
    "  tavrin-m47-k2d-e.exe present <INTRODUCTION_JSON>\n"
    "  tavrin-m47-k2d-e.exe accept <INTRODUCTION_JSON>\n"
    "  tavrin-m47-k2d-e.exe decline <INTRODUCTION_JSON>\n"
    "  tavrin-m47-k2d-e.exe offer\n"
    "  tavrin-m47-k2d-e.exe answer\n";

struct RejectedRun {
    std::string name;
    std::vector<std::string> args;
    std::string code;
    bool usage;
};

class RejectedArguments : public ::testing::TestWithParam<RejectedRun> {};

// Every rejected run prints only the banner on standard output and exactly the usage text (when
// due) and one error line on standard error.
TEST_P(RejectedArguments, PrintBannerAndOneErrorLine) {
    const auto& c = GetParam();
    auto run = run_program_process({.args = c.args, .env = {{"TAVRIN_STUN_HOST", "stun.test.invalid"}}});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, kBanner);
    EXPECT_EQ(run.err, (c.usage ? kUsage : "") + code_line(c.code));
}

INSTANTIATE_TEST_SUITE_P(
    FrontEnd, RejectedArguments,
    ::testing::Values(RejectedRun{"NoArguments", {}, "ROLE_REQUIRED", true},
                      RejectedRun{"LeadingBlank", {" offer"}, "ROLE_REQUIRED", true},
                      RejectedRun{"TrailingBlank", {"offer "}, "ROLE_REQUIRED", true},
                      RejectedRun{"UnknownWord", {"call"}, "ROLE_REQUIRED", true},
                      RejectedRun{"EmptyWord", {""}, "ROLE_REQUIRED", true},
                      RejectedRun{"PresentWithoutPath", {"present"}, "INTRODUCTION_FILE_REQUIRED", false},
                      RejectedRun{"DeclineInCapitalsWithoutPath", {"DECLINE"}, "INTRODUCTION_FILE_REQUIRED", false},
                      RejectedRun{"AcceptWithTwoPaths", {"accept", "a", "b"}, "TOO_MANY_ARGUMENTS", false},
                      RejectedRun{"ScanWithArgument", {"scan-intercom", "x"}, "TOO_MANY_ARGUMENTS", false},
                      RejectedRun{"AddWithEmptyArgument", {"add-intercom", ""}, "TOO_MANY_ARGUMENTS", false},
                      RejectedRun{"IntroductionWithArgument", {"Introduction", "x"}, "TOO_MANY_ARGUMENTS", false}),
    [](const auto& info) { return info.param.name; });

// Role words are matched after lower-casing; the role line shows the lower-cased word.
// Further arguments of "offer" are ignored. The offer flow then runs in a scratch directory and
// ends at the prompt, whose input is empty.
TEST(FrontEnd, RoleWordInCapitalsSelectsTheRole) {
    TempDir scratch;
    auto run = run_program_process({.args = {"OFFER", "extra", "args"},
                                    .env = {{"TAVRIN_STUN_HOST", "127.0.0.1"}},
                                    .working_dir = scratch.path().string()});
    const std::string banner = "STUN_SERVER=127.0.0.1:19302\n\n";
    ASSERT_NE(run.out.find(banner + "ROLE=offer\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("PEER_BUILD=PASS\n"), std::string::npos);
}

TEST(FrontEnd, StunHostSettingFeedsTheBannerWithControlCharactersEscaped) {
    auto run = run_program_process({.args = {}, .env = {{"TAVRIN_STUN_HOST", "a\nROLE=forged"}}});
    EXPECT_NE(run.out.find("STUN_SERVER=a\\nROLE=forged:19302\n"), std::string::npos);
    EXPECT_EQ(run.out.find("\nROLE=forged"), std::string::npos);
}

}  // namespace
}  // namespace tavrin
