#include "call/wait_clock.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace tavrin {
namespace {

class SteadyWaitClock final : public WaitClock {
public:
    asio::awaitable<void> wait(std::chrono::steady_clock::duration limit) override { return steady_wait(limit); }
};

}  // namespace

asio::awaitable<void> steady_wait(std::chrono::steady_clock::duration limit) {
    asio::steady_timer timer(co_await asio::this_coro::executor, limit);
    // A cancelled wait ends as one that ran out: whoever cancelled it no longer looks.
    co_await timer.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
}

std::unique_ptr<WaitClock> steady_wait_clock() { return std::make_unique<SteadyWaitClock>(); }

}  // namespace tavrin
