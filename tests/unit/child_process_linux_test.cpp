// Running a program to its end: how its end is reported, and which standard streams it gets.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "../support/introduction_fixtures.h"
#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "platform/child_process_linux.h"

namespace tavrin::platform {
namespace {

namespace fs = std::filesystem;

// A signal is told apart from every exit code: the viewer must not take a killed opener for
// one that succeeded, nor the question a killed dialog for a Yes (0) or a No (1).
TEST(SpawnAndWait, GivesTheExitCodeOrMinusTheSignal) {
    for (auto [script, ended] : {std::pair{"exit 0", 0}, {"exit 1", 1}, {"exit 255", 255}, {"kill -TERM $$", -SIGTERM}}) {
        const auto result = spawn_and_wait({"sh", "-c", script}, ChildStreams::Inherited);
        ASSERT_TRUE(result) << script << ": " << result.error().diagnostic();
        EXPECT_EQ(*result, ended) << script;
    }
}

TEST(SpawnAndWait, AProgramNotOnPathIsTheOsError) {
    testing::TempDir empty;
    testing::ScopedEnv env;
    env.set("PATH", empty.path().string());
    const auto result = spawn_and_wait({"sh", "-c", "exit 0"}, ChildStreams::Inherited);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().diagnostic(), "No such file or directory (os error 2)");
}

// The shell compares where its descriptors 0, 1 and 2 point with the three expected targets.
TEST(SpawnAndWait, StreamsAreInheritedOrTheNullDevice) {
    const std::string script =
        "[ \"$(readlink /proc/$$/fd/0)\" = \"$1\" ] && [ \"$(readlink /proc/$$/fd/1)\" = \"$2\" ] && "
        "[ \"$(readlink /proc/$$/fd/2)\" = \"$3\" ]";
    const auto own = [](int fd) { return fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).string(); };
    EXPECT_EQ(spawn_and_wait({"sh", "-c", script, "sh", own(0), own(1), own(2)}, ChildStreams::Inherited), 0);
    EXPECT_EQ(spawn_and_wait({"sh", "-c", script, "sh", "/dev/null", "/dev/null", "/dev/null"}, ChildStreams::NullDevice),
              0);
}

}  // namespace
}  // namespace tavrin::platform
