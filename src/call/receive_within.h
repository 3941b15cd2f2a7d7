#pragma once
// Waiting for one message from a channel with a time limit, as every wait of the call does.

#include <asio/awaitable.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/use_awaitable.hpp>

#include <chrono>
#include <optional>
#include <utility>
#include <variant>

#include "call/wait_clock.h"

namespace tavrin {

// The channel's own completion: an error code (set when the channel was closed) and the message.
template <class Channel>
using Receipt = typename decltype(std::declval<Channel&>().async_receive(
    asio::experimental::as_tuple(asio::use_awaitable)))::value_type;

// std::nullopt when `deadline` completed first. Whichever side loses the race is cancelled.
template <class Channel>
asio::awaitable<std::optional<Receipt<Channel>>> receive_before(Channel& channel, asio::awaitable<void> deadline) {
    using namespace asio::experimental::awaitable_operators;
    auto first = co_await (channel.async_receive(asio::experimental::as_tuple(asio::use_awaitable)) ||
                           std::move(deadline));
    if (first.index() == 1) co_return std::nullopt;
    co_return std::get<0>(std::move(first));
}

// std::nullopt when `limit` passed first on the steady clock.
template <class Channel>
asio::awaitable<std::optional<Receipt<Channel>>> receive_within(Channel& channel,
                                                                std::chrono::steady_clock::duration limit) {
    return receive_before(channel, steady_wait(limit));
}

}  // namespace tavrin
