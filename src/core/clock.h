#pragma once
// Time as the program reads it: a monotonic clock with a pause for waiting loops, and the wall
// clock for introduction lifetimes and acceptance stamps. Behind an interface so a test can run two
// minutes of scanning in no time or fix the date.

#include <chrono>

namespace tavrin {

class Clock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual time_point now() = 0;
    virtual void sleep_for(std::chrono::milliseconds pause) = 0;
    virtual std::chrono::system_clock::time_point wall_now() = 0;
};

}  // namespace tavrin
