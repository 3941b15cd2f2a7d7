#pragma once
// The "offer" and "answer" roles: one audio call set up through hand-carried signal files.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include "core/error.h"
#include "core/settings.h"

namespace tavrin {

enum class CallSide { Offering, Answering };

// Runs the whole call on the current executor; blocking waits (the operator's prompt) hold the
// calling thread. The tone sender is spawned on `workers`; the stack runs on its own threads.
// `settings` must outlive the call.
asio::awaitable<Result<void>> run_call(CallSide side, const Settings& settings, asio::any_io_executor workers);

}  // namespace tavrin
