// The program with standard streams a user can hand it: closed, or with the reader gone, and
// paths that name something other than a small regular file. Each run ends at once with exit
// status 1 and one error line, never by a signal or by waiting.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "../support/introduction_fixtures.h"
#include "../support/program_texts.h"
#include "../support/run_program.h"

namespace tavrin {
namespace {

using testing::code_line;
using testing::IntroductionFixtures;
using testing::ProgramOptions;
using testing::run_program_process;
using testing::StreamSetup;
using testing::TempDir;

const std::string kBanner = testing::expected_banner("stun.test.invalid");

ProgramOptions present(const std::string& path) {
    return {.args = {"present", path},
            .env = {{"TAVRIN_STUN_HOST", "stun.test.invalid"},
                    {"TAVRIN_INTRODUCTION_PUBLIC_KEY", IntroductionFixtures::get().key("authority")}}};
}

struct LostOutputCase {
    std::string name;
    StreamSetup stdout_setup;
    std::string error_line;
};

void PrintTo(const LostOutputCase& c, std::ostream* os) { *os << c.name; }

class LostStandardOutput : public ::testing::TestWithParam<LostOutputCase> {};

// The first write (the banner) fails; the run ends there instead of going on or dying of SIGPIPE.
TEST_P(LostStandardOutput, EndsWithExitOneAndTheErrorLine) {
    ProgramOptions options = present(IntroductionFixtures::get().file("valid").string());
    options.stdout_setup = GetParam().stdout_setup;
    auto run = run_program_process(options);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, GetParam().error_line);
}

INSTANTIATE_TEST_SUITE_P(
    StandardStreams, LostStandardOutput,
    ::testing::Values(LostOutputCase{"Closed", StreamSetup::Closed, "Error: Bad file descriptor (os error 9)\n"},
                      LostOutputCase{"ReaderGone", StreamSetup::ReaderGone, "Error: Broken pipe (os error 32)\n"}),
    [](const auto& info) { return info.param.name; });

// With standard input closed the prompt reads the end of input, an empty path: the file system's
// error, not a wait on whatever descriptor the program opened first.
TEST(StandardStreams, ClosedStandardInputIsAnEmptyPath) {
    auto run = run_program_process({.args = {"answer"},
                                    .env = {{"TAVRIN_STUN_HOST", "127.0.0.1"}},
                                    .stdin_setup = StreamSetup::Closed});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(run.out.ends_with("ENTER OFFER JSON PATH: ")) << run.out;
    EXPECT_EQ(run.err, "Error: No such file or directory (os error 2)\n");
}

struct PathCase {
    std::string name;
    std::function<std::string(const std::filesystem::path& dir)> prepare;
    std::string code;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class PresentRefuses : public ::testing::TestWithParam<PathCase> {};

TEST_P(PresentRefuses, WithOneErrorLine) {
    TempDir dir;
    auto run = run_program_process(present(GetParam().prepare(dir.path())));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, kBanner);
    EXPECT_EQ(run.err, code_line(GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(
    StandardStreams, PresentRefuses,
    ::testing::Values(PathCase{"EndlessDevice", [](const auto&) { return std::string("/dev/zero"); },
                               "INTRODUCTION_FILE_NOT_REGULAR"},
                      PathCase{"Fifo",
                               [](const std::filesystem::path& d) {
                                   ::mkfifo((d / "fifo").c_str(), 0600);
                                   return (d / "fifo").string();
                               },
                               "INTRODUCTION_FILE_NOT_REGULAR"},
                      PathCase{"OversizedFile",
                               [](const std::filesystem::path& d) {
                                   std::ofstream(d / "big.json") << std::string(1 << 20, '[');
                                   return (d / "big.json").string();
                               },
                               "INTRODUCTION_FILE_TOO_LARGE"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin
