#pragma once
// The result of a task started with asio::co_spawn, as its completion handler sees it: the task's
// own Result, or an exception that escaped it turned into an Error.

#include <exception>

#include "core/error.h"

namespace tavrin {

// `to_error` is called with the exception's what(), or with nullptr when what was thrown is not a
// std::exception, and says which Error the task ends with.
template <class T, class ToError>
Result<T> task_outcome(const std::exception_ptr& thrown, Result<T> result, ToError to_error) {
    if (!thrown) return result;
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        return fail(to_error(e.what()));
    } catch (...) {
        return fail(to_error(nullptr));
    }
}

}  // namespace tavrin
