#pragma once
// The "offer" and "answer" roles: one audio call set up through hand-carried signal files.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstdio>

#include "call/wait_clock.h"
#include "call/webrtc/peer_connection.h"
#include "core/error.h"
#include "core/settings.h"

namespace tavrin {

enum class CallSide { Offering, Answering };

// The outside devices a call is lent; each must outlive it.
struct CallDevices {
    webrtc::PeerConnectionFactory& peers;
    WaitClock& clock;           // the set-up's limits: 20 s for gathering, 60 s for the connection
    std::FILE* operator_input;  // where the operator answers the prompt with the peer's file
};

// Runs the whole call on the current executor; blocking waits (the operator's prompt) hold the
// calling thread. The tone sender is spawned on `workers`; the stack runs on its own threads.
// `settings` must outlive the call.
asio::awaitable<Result<void>> run_call(CallSide side, const Settings& settings, CallDevices devices,
                                       asio::any_io_executor workers);

}  // namespace tavrin
