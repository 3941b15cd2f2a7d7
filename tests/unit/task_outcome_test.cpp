// A spawned task's completion: an exception that escaped the task must still end as an Error.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "core/task_outcome.h"

namespace tavrin {
namespace {

struct OutcomeCase {
    std::string name;
    std::function<void()> task;  // what the task did: return, or throw
    Result<int> returned;
    Result<int> expected;
};

// Names what the error was made from, so each case shows which branch it went through.
Error describe(const char* what) { return Error::component(what ? std::string("what: ") + what : "not an exception"); }

std::exception_ptr thrown_by(const std::function<void()>& task) {
    try {
        task();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

class TaskOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(TaskOutcome, IsTheResultOrTheErrorFromTheException) {
    const auto& c = GetParam();
    const Result<int> got = task_outcome(thrown_by(c.task), c.returned, describe);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got)
        EXPECT_EQ(*got, *c.expected);
    else
        EXPECT_EQ(got.error().text(), c.expected.error().text());
}

INSTANTIATE_TEST_SUITE_P(
    Completion, TaskOutcome,
    ::testing::Values(
        OutcomeCase{"ValuePassesThrough", [] {}, 7, 7},
        OutcomeCase{"ErrorPassesThrough", [] {}, fail_code("OWN_ERROR"), fail_code("OWN_ERROR")},
        // A task that threw never produced its result; whatever sits in the slot is not used.
        OutcomeCase{"StandardException", [] { throw std::runtime_error("boom"); }, 7,
                    fail(Error::component("what: boom"))},
        OutcomeCase{"AnythingElseThrown", [] { throw 42; }, 7, fail(Error::component("not an exception"))}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin
