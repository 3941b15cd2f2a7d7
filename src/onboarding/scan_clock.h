#pragma once
// The monotonic clock and the pause of the scan loop, behind an interface so a test can run two
// minutes of scanning in no time.

#include <chrono>
#include <thread>

namespace tavrin {

class ScanClock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~ScanClock() = default;
    virtual time_point now() = 0;
    virtual void sleep_for(std::chrono::milliseconds pause) = 0;
};

class SteadyScanClock final : public ScanClock {
public:
    time_point now() override { return std::chrono::steady_clock::now(); }
    void sleep_for(std::chrono::milliseconds pause) override { std::this_thread::sleep_for(pause); }
};

}  // namespace tavrin
