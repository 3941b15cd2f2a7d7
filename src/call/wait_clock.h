#pragma once
// The clock the call set-up's time limits (gathering, connection) run on: the steady clock in the
// program, one a test moves by hand, so that a 60 s limit is tested in no time.

#include <asio/awaitable.hpp>

#include <chrono>
#include <memory>

namespace tavrin {

class WaitClock {
public:
    virtual ~WaitClock() = default;
    // Completes once `limit` has passed on this clock, or at once when the awaiting coroutine is
    // cancelled (as receive_within cancels the loser of its race). Never fails.
    virtual asio::awaitable<void> wait(std::chrono::steady_clock::duration limit) = 0;
};

// The steady clock, through the awaiting coroutine's executor.
std::unique_ptr<WaitClock> steady_wait_clock();
asio::awaitable<void> steady_wait(std::chrono::steady_clock::duration limit);

}  // namespace tavrin
