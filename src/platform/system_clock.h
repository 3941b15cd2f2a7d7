/*
 * Answers the Clock interface from the standard library: now() is monotonic and suits measuring
 * intervals, while wall_now() follows the system time and can jump when that is adjusted.
 */
#pragma once
// This machine's clocks.

#include <thread>

#include "core/clock.h"

namespace tavrin::platform {

class SystemClock final : public Clock {
public:
    time_point now() override { return std::chrono::steady_clock::now(); }
    void sleep_for(std::chrono::milliseconds pause) override { std::this_thread::sleep_for(pause); }
    std::chrono::system_clock::time_point wall_now() override { return std::chrono::system_clock::now(); }
};

}  // namespace tavrin::platform
