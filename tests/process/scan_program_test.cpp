// The built program on a machine without a camera.

#include <gtest/gtest.h>

#include <filesystem>

#include "../support/run_program.h"
#include "../support/temp_dir.h"

namespace tavrin {
namespace {

// Runs the scan-intercom role as a child process with a fresh home directory and expects exit
// status 1 and the missing-device error, skipping on a machine whose /dev lists a video node.
TEST(ScanProgram, WithoutACameraEndsWithTheCameraError) {
    for (const auto& entry : std::filesystem::directory_iterator("/dev"))
        if (entry.path().filename().string().starts_with("video")) GTEST_SKIP() << "this machine has " << entry.path();
    testing::TempDir home;
    const auto run = testing::run_program_process({.args = {"scan-intercom"}, .env = {{"LOCALAPPDATA", home.path().string()}}});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(run.out.ends_with("\nROLE=scan-intercom\nSCAN_INTERCOM=START\nCAMERA_QR_SCAN=START\n")) << run.out;
    EXPECT_EQ(run.err, "Error: no video capture device found\n");
    // The camera failure comes before the role leaves anything under LOCALAPPDATA.
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

}  // namespace
}  // namespace tavrin
