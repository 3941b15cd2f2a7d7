// Placeholder until the call is built.
#include "call/call_flow.h"

namespace tavrin {

asio::awaitable<Result<void>> run_call(CallSide, asio::any_io_executor) { co_return fail_code("NOT_BUILT_YET"); }

}  // namespace tavrin
