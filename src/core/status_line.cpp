#include "core/status_line.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

#include "core/error.h"
#include "core/output_contract.h"
#include "core/standard_stream.h"

namespace tavrin {
namespace {

std::mutex& stdout_lock() {
    static std::mutex m;
    return m;
}

// Called with the output lock held, so no other thread writes after the failure. Other threads
// may be in the middle of anything: the process ends without running destructors.
[[noreturn]] void end_run_on_lost_stdout(std::error_code error) {
    const std::string line = contract::error_line(Error::os(error).diagnostic());
    // Whether standard error took the line or not, the run ends here: nothing is left to report a
    // failed write to.
    (void)write_standard_stream(StandardStream::Error, line);
    std::_Exit(contract::exit_failed);
}

void write_locked(StandardStream stream, std::string_view text) {
    std::lock_guard lock(stdout_lock());
    const std::error_code error = write_standard_stream(stream, text);
    if (error && stream == StandardStream::Output) end_run_on_lost_stdout(error);
}

class StandardOutputSink final : public StatusSink {
public:
    void write(std::string_view text) override { write_locked(StandardStream::Output, text); }
};

StandardOutputSink standard_output_sink;
std::atomic<StatusSink*> current_sink{&standard_output_sink};

}  // namespace

ScopedStatusSink::ScopedStatusSink(StatusSink& sink) : previous_(current_sink.exchange(&sink)) {}

ScopedStatusSink::~ScopedStatusSink() { current_sink.store(previous_); }

void status_line(std::string_view key, std::string_view value) {
    std::string line;
    line.reserve(key.size() + value.size() + 2);
    line.append(key).append("=").append(escape_controls(value)).append("\n");
    current_sink.load()->write(line);
}

void status_line(std::string_view key, unsigned long long value) { status_line(key, std::to_string(value)); }

void write_stdout(std::string_view text) { current_sink.load()->write(text); }

void write_stderr(std::string_view text) { write_locked(StandardStream::Error, text); }

}  // namespace tavrin
