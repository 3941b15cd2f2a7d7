// The "add-intercom" role run as a program against the local introduction authority over real
// HTTPS on the loopback interface: the introduction it fetches, then the picture handed to the
// viewer.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "../support/introduction_service.h"
#include "../support/program_texts.h"
#include "../support/run_program.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::after_banner;
using testing::code_line;
using testing::files_in;
using testing::IntroductionService;
using testing::ProgramRun;
using testing::slurp;

// add-intercom, with a stand-in opener on PATH that records its arguments and exits with the
// code it is told.
class AddIntercom : public IntroductionService {
protected:
    void SetUp() override {
        IntroductionService::SetUp();
        bin_ = root_.path() / "bin";
        fs::create_directories(bin_);
        const fs::path opener = bin_ / "xdg-open";
        // Logs the argument count, then each argument on its own line. The temporary stream closes
        // at the end of this statement, so the script is complete before it is run.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$OPENER_LOG\"\nexit \"$OPENER_EXIT\"\n";
        fs::permissions(opener, fs::perms::owner_all);
    }
    ProgramRun run_add_intercom(const std::string& opener_exit, const std::string& behaviour = "") {
        return run("add-intercom", behaviour,
                   {{"PATH", bin_.string() + ":/usr/bin:/bin"},
                    {"OPENER_LOG", (root_.path() / "opener.log").string()},
                    {"OPENER_EXIT", opener_exit}});
    }
    // Takes the expected id and expiry from the envelope the program left on disk. Any file count
    // but two gives a text such as "(files: 0)", so the comparison fails and shows the count. The
    // first name must be the envelope and the second the picture, which rests on the order
    // files_in gives.
    std::string introduction_lines() {
        auto names = files_in(outbound());
        if (names.size() != 2) return "(files: " + std::to_string(names.size()) + ")";
        auto envelope = nlohmann::json::parse(slurp((outbound() / names[0]).string()));
        const auto& intro = envelope["introduction"];
        return "INTRODUCTION_ID=" + intro["introduction_id"].get<std::string>() +
               "\nFROM_SEAT_ID=seat-a\nINTRODUCTION_EXPIRES_AT_UNIX=" +
               std::to_string(intro["expires_at_unix"].get<std::uint64_t>()) + "\n";
    }
    fs::path qr_path() { return outbound() / files_in(outbound()).at(1); }

    fs::path bin_;
};

// The leading 1 in the log is the argument count; a path split at its blanks would give a higher
// number.
TEST_F(AddIntercom, ShowsThePictureAndPasses) {
    auto r = run_add_intercom("0");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(after_banner(r.out), "ROLE=add-intercom\nADD_INTERCOM=START\n" + introduction_lines() +
                                       "TAVRIN_QR_DISPLAYED=PASS\nADD_INTERCOM=PASS\n");
    // The path, which holds blanks, arrives as one argument.
    EXPECT_EQ(slurp((root_.path() / "opener.log").string()), "1\n" + qr_path().string() + "\n");
}

// The program ignores SIGPIPE for itself; the viewer it starts must not inherit that.
TEST_F(AddIntercom, OpenerStartsWithSigpipeAtItsDefault) {
    // Overwriting the file keeps the execute permission given in SetUp. $$ is the shell's own
    // process id, so the mask read is that of the process the program started, not of sed.
    std::ofstream(bin_ / "xdg-open") << "#!/bin/sh\nsed -n 's/^SigIgn:\\t//p' /proc/$$/status > \"$OPENER_LOG\"\n";
    auto r = run_add_intercom("0");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // The mask is hexadecimal, with signal n at bit n - 1: SIGPIPE is 13 on Linux, so bit 12,
    // 0x1000, must be clear.
    const unsigned long long ignored = std::stoull(slurp((root_.path() / "opener.log").string()), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << std::hex << ignored;
}

// The introduction is stored and reported before the viewer runs, so its lines still appear and
// both files stay, but neither PASS line follows.
TEST_F(AddIntercom, OpenerFailureEndsWithQrDisplayFailedAndKeepsTheFiles) {
    auto r = run_add_intercom("1");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(after_banner(r.out), "ROLE=add-intercom\nADD_INTERCOM=START\n" + introduction_lines());
    EXPECT_EQ(r.err, code_line("QR_DISPLAY_FAILED"));
    EXPECT_EQ(files_in(outbound()).size(), 2u);
}

TEST_F(AddIntercom, OpenerThatCannotStartGivesTheSystemError) {
    fs::remove(bin_ / "xdg-open");
    // PATH holds only the emptied folder, so that an installed xdg-open cannot step in.
    auto r = run("add-intercom", "", {{"PATH", bin_.string()}});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(after_banner(r.out), "ROLE=add-intercom\nADD_INTERCOM=START\n" + introduction_lines());
    EXPECT_EQ(r.err, "Error: No such file or directory (os error 2)\n");
    EXPECT_EQ(files_in(outbound()).size(), 2u);
}

// The status and text in the behaviour string come back in the error code, and the absent log
// shows that the opener was not run.
TEST_F(AddIntercom, RequestFailureEndsAfterTheStartLine) {
    auto r = run_add_intercom("0", "/status/403/no");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(after_banner(r.out), "ROLE=add-intercom\nADD_INTERCOM=START\n");
    EXPECT_EQ(r.err, code_line("INTRODUCTION_HTTP_ERROR:403:no"));
    EXPECT_FALSE(fs::exists(root_.path() / "opener.log"));
}

}  // namespace
}  // namespace tavrin
