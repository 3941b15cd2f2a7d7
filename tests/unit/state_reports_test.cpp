// State changes from the engine's threads against the program closing the connection: once
// silence() returns, nothing more is reported, not even a report that had already begun.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "call/webrtc/state_reports.h"

namespace tavrin::webrtc {
namespace {

TEST(StateReports, ReportUnderWayFinishesBeforeSilenceReturns) {
    StateReports reports;
    std::promise<void> started;
    std::promise<void> release;
    std::atomic<bool> printed{false};
    std::thread engine([&] {
        reports.deliver([&] {
            started.set_value();
            release.get_future().wait();
            printed = true;
        });
    });
    started.get_future().wait();
    // The program closes while the report is still printing.
    auto closing = std::async(std::launch::async, [&] {
        reports.silence();
        return printed.load();
    });
    // Without the rule, silence() would have returned by now and seen nothing printed yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release.set_value();
    EXPECT_TRUE(closing.get()) << "silence() returned while a report was still under way";
    engine.join();
}

TEST(StateReports, NothingIsReportedAfterSilence) {
    StateReports reports;
    int reported = 0;
    reports.deliver([&] { ++reported; });
    reports.silence();
    reports.deliver([&] { ++reported; });
    reports.silence();
    EXPECT_EQ(reported, 1);
}

}  // namespace
}  // namespace tavrin::webrtc
