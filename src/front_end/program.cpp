/*
 * Takes the process from its first checks to its exit status. run_program checks the streams and
 * the library search outcome, builds the runtime, reads the settings and opens the store and
 * devices. It then spawns async_main on the entry context, where the first argument picks the role
 * and the role's Result comes back. The completion handler keeps that Result and stops the entry
 * context; once the workers are shut down, the Result decides the exit status and whether an error
 * line is written.
 */
#include "front_end/program.h"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

#include <exception>
#include <optional>
#include <thread>

#include "call/call_flow.h"
#include "core/error.h"
#include "core/output_contract.h"
#include "core/path_text.h"
#include "core/status_line.h"
#include "core/task_outcome.h"
#include "core/text.h"
#include "front_end/banner.h"
#include "front_end/devices.h"
#include "front_end/environment_settings.h"
#include "front_end/standard_streams.h"
#include "introductions/inbound_roles.h"
#include "introductions/introduction_client.h"
#include "introductions/local_store.h"
#include "onboarding/add_intercom.h"
#include "onboarding/scan_intercom.h"

namespace tavrin {
namespace {

// Hands out the arguments after the role word one at a time.
class ArgumentReader {
public:
    explicit ArgumentReader(const std::vector<std::string>& args) : args_(args) {}
    std::optional<std::string> next() {
        if (next_ >= args_.size()) return std::nullopt;
        return args_[next_++];
    }

private:
    // Held by reference, so the vector must outlive the reader; in async_main it belongs to
    // run_program's caller and outlasts the task.
    const std::vector<std::string>& args_;
    // Index 0 is the role word, so reading starts at 1; an empty vector gives nullopt at once.
    size_t next_ = 1;
};

Result<void> no_further_argument(ArgumentReader& args) {
    if (args.next()) return fail_code("TOO_MANY_ARGUMENTS");
    return {};
}

// A missing path is reported before a surplus: "accept" alone gives INTRODUCTION_FILE_REQUIRED,
// "accept a b" gives TOO_MANY_ARGUMENTS.
Result<std::string> exactly_one_path(ArgumentReader& args) {
    auto path = args.next();
    if (!path) return fail_code("INTRODUCTION_FILE_REQUIRED");
    TRY_VOID(no_further_argument(args));
    return *path;
}

// `store` is lent as it was opened: a role that keeps files reports an unavailable store itself,
// at the point where it first needs it; the other roles never look.
asio::awaitable<Result<void>> async_main(const std::vector<std::string>& raw_args, const Settings& settings,
                                         const Result<LocalStore>& store, Devices& devices,
                                         asio::any_io_executor workers) {
    write_stdout(banner_text(settings.stun_host));

    const std::string role = lower_role_word(raw_args.empty() ? std::string() : raw_args[0]);
    ArgumentReader args(raw_args);

    if (role == "add-intercom" || role == "scan-intercom" || role == "introduction") {
        // Checked before the role line, so a surplus argument ends the run without a ROLE status.
        if (auto r = no_further_argument(args); !r) co_return r;
        status_line("ROLE", role);
        if (role == "add-intercom")
            co_return add_intercom(settings, store, *devices.https, *devices.clock, *devices.viewer);
        if (role == "scan-intercom")
            co_return scan_intercom(settings, store, ScanDevices{*devices.cameras, *devices.dialog, *devices.clock});
        co_return run_introduction(settings, store, *devices.https, *devices.clock);
    }
    if (role == "present" || role == "accept" || role == "decline") {
        auto path = exactly_one_path(args);
        if (!path) co_return fail(path.error());
        if (role == "present")
            co_return run_present(settings, path_from_text(*path), *devices.clock);  // prints its role line itself
        status_line("ROLE", role);
        if (role == "accept") co_return run_accept(settings, store, path_from_text(*path), *devices.clock);
        co_return run_decline(settings, path_from_text(*path), *devices.clock);
    }
    if (role == "offer" || role == "answer") {
        status_line("ROLE", role);
        // The one role that is awaited and gets the worker executor; the others run to their end
        // on the entry thread inside this coroutine.
        co_return co_await run_call(role == "offer" ? CallSide::Offering : CallSide::Answering, settings,
                                    CallDevices{*devices.peers, *devices.call_clock, devices.operator_input}, workers);
    }
    write_stderr(usage_text());
    co_return fail_code("ROLE_REQUIRED");
}

}  // namespace

int run_program(const std::vector<std::string>& args, const Result<void>& library_search) {
    // Comes before every other step because each later failure needs a standard error it can write
    // to.
    if (auto streams = secure_standard_streams(); !streams) {
        write_stderr(contract::error_line(streams.error().diagnostic()));
        return contract::exit_failed;
    }
    if (!library_search) {
        write_stderr(contract::error_line(library_search.error().diagnostic()));
        return contract::exit_failed;
    }
    // Optionals let the construction happen inside the try block while the objects live on until
    // the function returns.
    std::optional<asio::io_context> entry;
    std::optional<asio::thread_pool> workers;
    try {
        // hardware_concurrency may return 0 when the count is unknown; one worker is used then.
        unsigned threads = std::thread::hardware_concurrency();
        entry.emplace(1);
        workers.emplace(threads == 0 ? 1 : threads);
    } catch (const std::exception& e) {
        write_stderr(contract::runtime_not_built_line(e.what()));
        return contract::exit_runtime_not_built;
    }

    const Settings settings = settings_from_environment();
    const Result<LocalStore> store = LocalStore::open(settings);  // paths only: nothing is read yet
    Devices devices = system_devices(settings);

    // The top-level task runs on the entry thread until it finishes.
    Result<void> result = fail_code("TOP_LEVEL_TASK_NOT_FINISHED");
    // async_main takes args, settings, store and devices by reference, so these must stay alive
    // until run() has returned.
    asio::co_spawn(*entry, async_main(args, settings, store, devices, workers->get_executor()),
                   [&](const std::exception_ptr& thrown, Result<void> r) {
                       // An exception with a text becomes a component error; one without (null)
                       // becomes UNEXPECTED_EXCEPTION.
                       result = task_outcome(thrown, std::move(r), [](const char* what) {
                           return what ? Error::component(what) : Error::code("UNEXPECTED_EXCEPTION");
                       });
                       // Makes run() return even when other work is still queued on the entry
                       // context.
                       entry->stop();
                   });
    entry->run();

    // Shut the runtime down: pending tasks are cancelled, not awaited.
    workers->stop();
    // Waits for the worker threads to end, so none is still running when the devices, store and
    // settings are destroyed on return.
    workers->join();

    if (result) return 0;
    write_stderr(contract::error_line(result.error().diagnostic()));
    return contract::exit_failed;
}

}  // namespace tavrin
