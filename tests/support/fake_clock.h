#pragma once
// A clock the test moves: the monotonic time advances only by pauses and advance(); the wall time
// is the machine's unless a test fixes it.

#include <chrono>
#include <optional>

#include "core/clock.h"

namespace tavrin::testing {

class FakeClock final : public Clock {
public:
    time_point now() override { return now_; }
    void sleep_for(std::chrono::milliseconds pause) override {
        now_ += pause;
        ++sleeps;
    }
    std::chrono::system_clock::time_point wall_now() override {
        return wall ? *wall : std::chrono::system_clock::now();
    }
    void advance(std::chrono::milliseconds by) { now_ += by; }
    int sleeps = 0;
    std::optional<std::chrono::system_clock::time_point> wall;

private:
    time_point now_{std::chrono::hours(1000)};
};

}  // namespace tavrin::testing
